// Fire-and-forget commands for failures a page has no place to show: they only reach
// the console, worded with the command that failed.
import { invoke } from "./bridge";

// `after` runs with the reply once the command has succeeded.
export function invoke_logged<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  after?: (reply: T) => void,
): void {
  invoke<T>(command, args).then(after, (sentence) => console.error(`${command} failed: ${sentence}`));
}

export function invoke_quietly(command: string, args: Record<string, unknown> = {}): void {
  invoke(command, args).catch(() => {});
}
