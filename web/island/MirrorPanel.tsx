// The camera mirror: the web view's own camera, mirrored, to check how you look before a call.
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { mirror_failure_text } from "./tool_panel_rules";
import { use_escape_closes } from "./panel_keys";

export function MirrorPanel({ onClose }: { onClose: () => void }) {
  const video = useRef<HTMLVideoElement>(null);
  const [failure, set_failure] = useState<string | null>(null);
  use_escape_closes(onClose);

  useEffect(() => {
    let gone = false;
    let stream: MediaStream | null = null;
    const stop = (s: MediaStream) => s.getTracks().forEach((track) => track.stop());
    navigator.mediaDevices
      .getUserMedia({ video: { width: { ideal: 640 }, height: { ideal: 360 } }, audio: false })
      .then(
        (s) => {
          if (gone) {
            stop(s);
            return;
          }
          stream = s;
          if (video.current) {
            video.current.srcObject = s;
            video.current.play().catch(() => {});
          }
        },
        (error: { name?: string }) => {
          if (!gone) set_failure(mirror_failure_text(error?.name));
        },
      );
    return () => {
      gone = true;
      if (stream) stop(stream);
    };
  }, []);

  return (
    <div className="mirror">
      {failure === null ? (
        <video ref={video} className="mirror-video" muted playsInline />
      ) : (
        <div className="mirror-failure">
          <div className="empty-title">No picture</div>
          <div className="empty-sub">{failure}</div>
        </div>
      )}
      <button type="button" className="mirror-close" title="Close" onClick={onClose}>
        <X size={13} />
      </button>
    </div>
  );
}
