// Fire-and-forget commands for failures a page has no place to show: they only reach
// the console, worded with the command that failed.
import { invoke } from "./bridge";

export function invoke_logged(command: string, args: Record<string, unknown> = {}): void {
  invoke(command, args).catch((sentence) => console.error(`${command} failed: ${sentence}`));
}

export function invoke_quietly(command: string, args: Record<string, unknown> = {}): void {
  invoke(command, args).catch(() => {});
}
