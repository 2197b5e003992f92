// The QR panel: what was copied, drawn as a QR code by the application, and a chip that scans a
// QR code from a snip of the screen. The SVG comes from the application's own writer.
import { RefreshCw, ScanQrCode } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { invoke } from "../shared/bridge";
import { invoke_logged } from "../shared/invoke_logged";
import type { QrReply } from "./island_types";
import { quick_tools_state, use_native_state } from "./native_state_store";
import { PanelHeader } from "./PanelHeader";
import { use_escape_closes } from "./panel_keys";

export function QrPanel({ onClose }: { onClose: () => void }) {
  const [reply, set_reply] = useState<QrReply | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const quick = use_native_state(quick_tools_state);
  use_escape_closes(onClose);

  const ask = useCallback(() => {
    invoke<QrReply>("qr_from_clipboard").then(
      (answer) => {
        set_reply(answer);
        set_error(null);
      },
      (sentence: string) => {
        set_reply(null);
        set_error(sentence);
      },
    );
  }, []);
  useEffect(ask, [ask]);

  return (
    <div className="qr-panel">
      <PanelHeader title="QR code" onClose={onClose}>
        <button type="button" className="icon-btn small" title="Show the clipboard again" onClick={ask}>
          <RefreshCw size={13} />
        </button>
      </PanelHeader>
      <div className="qr-body">
        {reply ? (
          <div className="qr-code" title={reply.text} dangerouslySetInnerHTML={{ __html: reply.svg }} />
        ) : (
          <div className="qr-code qr-none">{error ?? "…"}</div>
        )}
        <div className="qr-side">
          {reply && (
            <>
              <div className="qr-text">{reply.text}</div>
              <div className="qr-hint">
                {reply.link ? "Point your phone's camera at it to open the link" : "Point your phone's camera at it"}
              </div>
            </>
          )}
          <button
            type="button"
            className={`timer-chip wide qr-scan${quick.scanning ? " on" : ""}`}
            title="Snip an area of the screen with a QR code in it; what it says is copied"
            onClick={() => invoke_logged("qr_scan_screen")}
          >
            <ScanQrCode size={14} /> {quick.scanning ? "Snip it…" : "Scan from screen"}
          </button>
        </div>
      </div>
    </div>
  );
}
