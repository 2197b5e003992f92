import { Send } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { invoke_quietly } from "../shared/invoke_logged";
import type { Activity } from "./island_types";
import { close_reply, send_reply } from "./typing_holds";

export const REPLY_MAX = 2000;
const RENEW_WITHIN_MS = 120_000;

export function ReplyBox({ activity }: { activity: Activity }) {
  const [text, set_text] = useState("");
  const [error, set_error] = useState<string | null>(null);
  const [sending, set_sending] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    field.current?.focus();
    const again = setTimeout(() => field.current?.focus(), 60);
    return () => clearTimeout(again);
  }, []);

  // A phone card close to expiring is kept alive while the user types.
  useEffect(() => {
    const expires = activity.expires_at;
    if (typeof expires === "number" && expires - Date.now() < RENEW_WITHIN_MS) {
      invoke_quietly("phone_reply_open", { activityId: activity.id });
    }
  }, [activity.id, activity.expires_at]);

  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight}px`;
  }, [text]);

  const send = async () => {
    if (sending) return;
    set_sending(true);
    const failure = await send_reply(activity.id, text);
    set_sending(false);
    if (failure !== null) {
      set_error(failure);
      setTimeout(() => field.current?.focus(), 0);
    }
  };
  // The buttons keep the focus in the text area, so a press never counts as leaving the box.
  const keep_focus = (e: MouseEvent) => e.preventDefault();

  return (
    <div className="reply">
      <textarea
        ref={field}
        className="reply-field"
        rows={1}
        maxLength={REPLY_MAX}
        placeholder={`Reply to ${activity.title}`}
        value={text}
        disabled={sending}
        onChange={(e) => {
          set_text(e.currentTarget.value);
          set_error(null);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void send();
          } else if (e.key === "Escape") {
            e.preventDefault();
            close_reply(true);
          }
        }}
        onBlur={() => {
          setTimeout(() => {
            if (!document.hasFocus()) close_reply(false);
          }, 0);
        }}
      />
      <div className="reply-row">
        <span className={`reply-hint${error ? " error" : ""}`}>{error ?? "Enter to send · Esc to cancel"}</span>
        <button type="button" className="btn" onMouseDown={keep_focus} onClick={() => close_reply(true)}>
          Cancel
        </button>
        <button
          type="button"
          className="btn primary"
          disabled={sending || text.trim() === ""}
          onMouseDown={keep_focus}
          onClick={() => void send()}
        >
          <Send size={13} aria-hidden="true" /> Send
        </button>
      </div>
    </div>
  );
}
