// Fire-and-forget commands: the island has no place to show these failures, so they only reach
// the console, worded with the command that failed.
import { invoke } from "../shared/bridge";

export function invoke_logged(command: string, args: Record<string, unknown> = {}): void {
  invoke(command, args).catch((sentence) => console.error(`${command} failed: ${sentence}`));
}

export function invoke_quietly(command: string, args: Record<string, unknown> = {}): void {
  invoke(command, args).catch(() => {});
}
