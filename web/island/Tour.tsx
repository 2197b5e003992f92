// The tour's looks: the invitation pill in the compact island, the step card in the expanded one,
// and the self-running demo card of the "live" step.
import { useEffect, useState } from "react";
import { Hand, SlidersHorizontal, Sparkles, Terminal, type LucideIcon } from "lucide-react";
import type { Features } from "../shared/types";
import { LeadingIcon, ProgressBar, TrailingInfo } from "./card_parts";
import { CliCommand, use_cli_status } from "./CliCommand";
import {
  DEMO_START,
  DEMO_TICK_MS,
  demo_activity,
  demo_press,
  demo_tick,
  is_last_step,
  tour_pill_text,
  tour_step_name,
  tour_tab_lines,
  TOUR_STEPS,
} from "./tour";
import "./tour.css";

export function TourPill({ expand_on_hover }: { expand_on_hover: boolean }) {
  return (
    <div className="compact tour-pill">
      <span className="tour-circle tour-pill-circle">
        <Hand size={13} strokeWidth={2.4} className="tour-hand" aria-hidden="true" />
      </span>
      <span className="compact-title">{tour_pill_text(expand_on_hover)}</span>
    </div>
  );
}

// The demo's clock runs while it uploads and is not paused; it starts from 0 at every mount.
export function TourDemoCard() {
  const [demo, set_demo] = useState(DEMO_START);
  const activity = demo_activity(demo);
  const running = activity.template === "progress" && !demo.paused;
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => set_demo(demo_tick), DEMO_TICK_MS);
    return () => clearInterval(timer);
  }, [running]);
  return (
    <div className={`card tour-demo state-${activity.state} tpl-${activity.template}`}>
      <LeadingIcon activity={activity} size={36} />
      <div className="card-body">
        <div className="card-head">
          <span className="card-title">{activity.title}</span>
          <TrailingInfo activity={activity} compact={false} />
        </div>
        <div className="card-sub">{activity.subtitle}</div>
        {activity.template === "progress" && <ProgressBar value={activity.progress} />}
        <div className="card-actions">
          {(activity.actions ?? []).map((action) => (
            <button
              key={action.id}
              type="button"
              className="btn primary"
              onClick={(e) => {
                e.stopPropagation();
                set_demo((d) => demo_press(d, action.id));
              }}
            >
              {action.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

function StepBlock({ icon: Icon, title, text }: { icon?: LucideIcon; title: string; text: string }) {
  return (
    <div className="tour-step">
      {Icon && (
        <span className="tour-circle tour-step-circle">
          <Icon size={17} aria-hidden="true" />
        </span>
      )}
      <div className="tour-step-text">
        <div className="tour-title">{title}</div>
        <div className="tour-text">{text}</div>
      </div>
    </div>
  );
}

function api_step_text(command: string | null | undefined, available: boolean | undefined): string {
  if (command) return "Try this in a terminal. Settings → Developers has more examples.";
  if (available === false) return "Settings → Developers has examples for scripts and the local API.";
  return "Put the pivra command on your PATH, then try it in a terminal (the switch is also in Settings → Developers).";
}

function ApiStep() {
  const [cli, set_cli] = use_cli_status();
  return (
    <>
      <StepBlock icon={Terminal} title="Any app or script can talk to me" text={api_step_text(cli?.command, cli?.available)} />
      {cli?.available && (
        <CliCommand status={cli} on_status={set_cli} args={'push "Deploying" --progress 40%'} code_class="tour-code" />
      )}
    </>
  );
}

function StepBody({ step, expand_on_hover, features }: { step: number; expand_on_hover: boolean; features: Features }) {
  switch (tour_step_name(step)) {
    case "hello":
      return (
        <StepBlock
          icon={Hand}
          title="Hi, I'm Pivra"
          text={`I live at the top of your screen. ${expand_on_hover ? "Point at me" : "Click me"} any time to see what your apps are doing.`}
        />
      );
    case "live":
      return (
        <>
          <StepBlock
            title="Live activities"
            text="Downloads, music, timers and your own scripts show up as cards like this one."
          />
          <TourDemoCard />
        </>
      );
    case "tabs":
      return (
        <>
          <StepBlock title="Tabs" text="Along the top when I'm open:" />
          {tour_tab_lines(features).map((t) => (
            <div key={t.label} className="tour-tab-line">
              <span className={t.off ? "tab active tour-tab off" : "tab active tour-tab"}>{t.label}</span>
              <span className="tour-tab-text">{t.line}</span>
            </div>
          ))}
        </>
      );
    case "api":
      return <ApiStep />;
    case "settings":
      return (
        <StepBlock
          icon={SlidersHorizontal}
          title="Settings live in the tray"
          text="Right-click Pivra's icon by the clock for settings, focus sessions and this tour. That's it — enjoy!"
        />
      );
  }
}

interface CardProps {
  step: number;
  expand_on_hover: boolean;
  features: Features;
  on_next: () => void;
  on_finish: (open_settings: boolean) => void;
}

export function TourCard({ step, expand_on_hover, features, on_next, on_finish }: CardProps) {
  const last = is_last_step(step);
  // Buttons act on the tour alone; the frame's own click does nothing more.
  const act = (run: () => void) => (e: React.MouseEvent) => {
    e.stopPropagation();
    run();
  };
  return (
    <section className="tour-card" aria-label="Pivra tour">
      <div className="tour-head">
        <span className="tour-head-name">
          <Sparkles size={12} className="tour-spark" aria-hidden="true" /> Quick tour
        </span>
        <span className="tour-dots" role="img" aria-label={`Step ${step + 1} of ${TOUR_STEPS.length}`}>
          {TOUR_STEPS.map((name, i) => (
            <span key={name} className={i === step ? "tour-dot current" : i < step ? "tour-dot done" : "tour-dot"} />
          ))}
        </span>
      </div>
      <div className="tour-body" aria-live="polite">
        <StepBody step={step} expand_on_hover={expand_on_hover} features={features} />
      </div>
      <div className="tour-actions">
        {!last && (
          <button type="button" className="tour-skip" onClick={act(() => on_finish(false))}>
            Skip tour
          </button>
        )}
        <span className="tour-spacer" />
        {last && (
          <button type="button" className="tour-plain" onClick={act(() => on_finish(true))}>
            Open settings
          </button>
        )}
        <button type="button" className="btn primary tour-next" onClick={act(last ? () => on_finish(false) : on_next)}>
          {last ? "Done" : "Next"}
        </button>
      </div>
    </section>
  );
}
