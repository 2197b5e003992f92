// The local API (switch, state and token), the command line on PATH, the coding agents' hooks,
// quick-start snippets and the recipes.
import { useEffect, useState } from "react";
import { Eye, EyeOff, RefreshCw } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { invoke_logged } from "../../shared/invoke_logged";
import { CopyButton, PathText, SectionFrame, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_native_value, use_shown } from "../use_native_value";
import { ExamplesPanel } from "./ExamplesPanel";
import { QUICK_START_SNIPPETS } from "./recipes";
import "./developers.css";

export interface ApiDetails {
  enabled: boolean;
  running: boolean;
  port: number | null;
  token: string | null;
  info_file: string;
}

export type { CliStatus } from "../../shared/types";
import type { CliStatus } from "../../shared/types";

export interface AgentsStatus {
  available: boolean;
  claude: boolean;
  settings_file: string | null;
  codex: boolean;
  codex_found: boolean;
  gemini: boolean;
  gemini_found: boolean;
}

// However long the token, so its length is not shown either.
const HIDDEN_TOKEN = "•".repeat(32);

const NEEDS_TOOL = "Needs the pivra command-line tool, which belongs in bin/ beside pivra_app (make install puts it there).";

function TokenBlock({ details, on_renewed }: { details: ApiDetails; on_renewed: () => void }) {
  const [token_shown, set_token_shown] = useState(false);
  const token = details.token ?? "";
  const renew = () => {
    if (window.confirm("Generate a new token? Apps using the old one will need the new token.")) {
      invoke_logged("regenerate_token", {}, on_renewed);
    }
  };
  return (
    <div className="token-block">
      <div className="row-label">Access token</div>
      <div className="token-box code-text">{token_shown ? token : HIDDEN_TOKEN}</div>
      <div className="token-buttons">
        <button type="button" className="small-button" onClick={() => set_token_shown(!token_shown)}>
          {token_shown ? <EyeOff size={13} aria-hidden="true" /> : <Eye size={13} aria-hidden="true" />}{" "}
          {token_shown ? "Hide" : "Show"}
        </button>
        <CopyButton text={token} />
        <button type="button" className="small-button" onClick={renew}>
          <RefreshCw size={13} aria-hidden="true" /> New token
        </button>
      </div>
      <div className="row-hint">
        Local tools read the port and token from{" "}
        <span className="code-text">
          <PathText path={details.info_file} />
        </span>{" "}
        automatically.
      </div>
    </div>
  );
}

function LocalApiGroup({ settings, save_settings_patch, details, ask_details }: SectionProps & {
  details: ApiDetails | null;
  ask_details: () => void;
}) {
  // It may run although switched off: the switch applies at the next start.
  const running = details?.running === true ? details : null;
  return (
    <SettingsGroup title="Local API">
      <SettingsRow label="Enable local API" hint="Changes apply after restarting Pivra.">
        <Switch on={settings.api_enabled} on_change={(api_enabled) => save_settings_patch({ api_enabled })} />
      </SettingsRow>
      <SettingsRow label="Status" hint={running ? `Listening on 127.0.0.1:${running.port}` : "Not running"}>
        <span className="status-dot" data-on={running !== null || undefined} />
      </SettingsRow>
      {running && <TokenBlock details={running} on_renewed={ask_details} />}
    </SettingsGroup>
  );
}

function CommandLineGroup() {
  const cli = use_native_value<CliStatus | null>("get_cli_status", null);
  const { ask, take } = cli;
  useEffect(ask, [ask]);
  const change = (enabled: boolean) => {
    if (cli.value?.available !== true) return;
    invoke_logged<CliStatus>("set_cli_on_path", { enabled }, take);
  };
  return (
    <SettingsGroup title="Command line">
      <SettingsRow
        label="Add the pivra command to PATH"
        hint={
          cli.value?.available === true
            ? "Lets terminals run pivra push, pivra run, pivra focus… by linking pivra into ~/.local/bin. Terminals that are already open keep their PATH; where ~/.local/bin is new, it is on PATH from the next login."
            : "The command-line tool is missing: it belongs in bin/ beside pivra_app (make install puts it there)."
        }
      >
        <Switch on={cli.value?.on_path === true} on_change={change} />
      </SettingsRow>
    </SettingsGroup>
  );
}

interface AgentRow {
  label: string;
  on: (agents: AgentsStatus) => boolean;
  hint: (agents: AgentsStatus) => string;
  command: string;
  args: Record<string, unknown>;
}

const AGENT_ROWS: readonly AgentRow[] = [
  {
    label: "Claude Code on the island",
    on: (a) => a.claude,
    hint: () =>
      "Shows each Claude Code session: thinking, which file it edits or command it runs, and when it's done. When Claude asks for permission, Allow or Deny right on the island. Adds Pivra's hooks to Claude Code's settings (your other hooks stay; a backup is kept). Open Claude sessions pick it up when they restart.",
    command: "set_claude_hooks",
    args: {},
  },
  {
    label: "Codex on the island",
    on: (a) => a.codex,
    hint: (a) =>
      a.codex_found
        ? "Shows each Codex session, with Allow or Deny for its permission requests. Adds Pivra's hooks to Codex's hooks.json (a backup is kept). Then open /hooks in Codex once and trust them."
        : "Codex isn't set up on this computer yet. Run it once, then switch this on.",
    command: "set_agent_hooks",
    args: { agent: "codex" },
  },
  {
    label: "Gemini CLI on the island",
    on: (a) => a.gemini,
    hint: (a) =>
      a.gemini_found
        ? "Shows each Gemini CLI session and when it asks for permission (you answer in the terminal; Gemini has no way to answer from outside). Adds Pivra's hooks to Gemini's settings.json (a backup is kept)."
        : "Gemini CLI isn't set up on this computer yet. Run it once, then switch this on.",
    command: "set_agent_hooks",
    args: { agent: "gemini" },
  },
];

function AgentsGroup() {
  const agents = use_native_value<AgentsStatus | null>("get_agents_status", null);
  const { ask, take } = agents;
  useEffect(ask, [ask]);
  const [error, set_error] = useState<string | null>(null);
  const shown = use_shown();
  const status = agents.value?.available === true ? agents.value : null;
  const change = (row: AgentRow, enabled: boolean) => {
    if (!status) return;
    set_error(null);
    invoke<AgentsStatus>(row.command, { ...row.args, enabled }).then(take, (sentence) => {
      if (shown()) set_error(String(sentence));
    });
  };
  return (
    <SettingsGroup title="AI coding agents">
      {AGENT_ROWS.map((row) => (
        <SettingsRow key={row.label} label={row.label} hint={status ? row.hint(status) : NEEDS_TOOL}>
          <Switch on={status ? row.on(status) : false} on_change={(enabled) => change(row, enabled)} />
        </SettingsRow>
      ))}
      {error !== null && <div className="group-error field-error">{error}</div>}
    </SettingsGroup>
  );
}

function QuickStartGroup({ port, info_file }: { port: number; info_file: string }) {
  return (
    <SettingsGroup title="Quick start">
      {QUICK_START_SNIPPETS(port, info_file).map(({ name, snippet }) => (
        <div key={name} className="snippet-block">
          <div className="snippet-line">
            <span className="row-label">{name}</span>
            <CopyButton text={snippet} />
          </div>
          <pre className="snippet code-text">{snippet}</pre>
        </div>
      ))}
    </SettingsGroup>
  );
}

export function DevelopersSection(props: SectionProps) {
  const details = use_native_value<ApiDetails | null>("get_api_details", null);
  const { ask: ask_details } = details;
  useEffect(ask_details, [ask_details]);
  const port = details.value?.port;
  const info_file = details.value?.info_file;
  return (
    <SectionFrame
      title="Developers"
      lead="Any app, script or service on this computer can show live activities through the local API."
    >
      <LocalApiGroup {...props} details={details.value} ask_details={ask_details} />
      <CommandLineGroup />
      <AgentsGroup />
      {typeof port === "number" && typeof info_file === "string" && <QuickStartGroup port={port} info_file={info_file} />}
      <ExamplesPanel />
    </SectionFrame>
  );
}
