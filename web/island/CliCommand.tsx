// A `pivra` command the island suggests, written as this session's terminals can run it. While the
// tool is not on PATH the island offers the PATH switch of Settings → Developers in its place, so
// the advice it gives never ends in "command not found".
import { useEffect, useState } from "react";
import { invoke } from "../shared/hooks";
import type { CliStatus } from "../shared/types";

export function use_cli_status(): [CliStatus | null, (next: CliStatus) => void] {
  const [status, set_status] = useState<CliStatus | null>(null);
  useEffect(() => {
    let live = true;
    invoke<CliStatus>("get_cli_status").then(
      (reply) => live && set_status(reply),
      (sentence) => console.error(`get_cli_status failed: ${sentence}`),
    );
    return () => {
      live = false;
    };
  }, []);
  return [status, set_status];
}

interface Props {
  status: CliStatus;
  on_status: (next: CliStatus) => void;
  args: string;
  code_class: string;
}

// The command once `pivra` runs from a terminal; else the button that puts it on PATH.
export function CliCommand({ status, on_status, args, code_class }: Props) {
  const [failure, set_failure] = useState<string | null>(null);
  if (status.command) return <code className={code_class}>{`${status.command} ${args}`}</code>;
  const add = (e: React.MouseEvent) => {
    e.stopPropagation();
    set_failure(null);
    invoke<CliStatus>("set_cli_on_path", { enabled: true }).then(on_status, (sentence) => set_failure(String(sentence)));
  };
  return (
    <span className="cli-add">
      <button type="button" className="btn primary cli-add-button" onClick={add}>
        Add pivra to PATH
      </button>
      {failure && <span className="cli-add-failure">{failure}</span>}
    </span>
  );
}
