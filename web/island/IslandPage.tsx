// The island window's page: gathers the native state, decides what the island shows and draws it.
import { MotionConfig } from "motion/react";
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import {
  black_notch_active,
  corner_radii,
  DEFAULT_APPEARANCE,
  fade_transition,
  hover_delay,
  hover_grow_padding,
  island_transition,
  use_event,
  use_settings,
} from "../shared/hooks";
import { size_scale } from "../shared/defaults";
import { invoke_logged } from "../shared/invoke_logged";
import { ActivityCard } from "./ActivityCard";
import { CompactView } from "./CompactView";
import { IdleView } from "./IdleView";
import { LiveCards } from "./LiveCards";
import { use_island_feeds, use_peek_timer } from "./island_feeds";
import { IslandFrame } from "./IslandFrame";
import { EmptyLive, IslandHeader } from "./IslandHeader";
import {
  choose_island_mode,
  content_key,
  frame_radius,
  is_pinned,
  island_tabs,
  PEEK_MS,
  toggle_reducer,
  TOGGLE_CLOSED,
} from "./island_mode";
import type { IslandTab } from "./island_types";
import { idle_system_figures } from "./number_texts";
import { ClipboardTab } from "./ClipboardTab";
import { ToolsTab } from "./OtherTabs";
import { ShelfTab } from "./ShelfTab";
import { use_shelf_drag_out } from "./shelf_drag_out";
import { system_sampler } from "./system_sampler";
import { TabBar } from "./TabBar";
import { TourCard, TourPill } from "./Tour";
import { tour_reducer, tour_view } from "./tour";
import { load_track_lyrics } from "./track_lyrics";
import {
  close_reply,
  begin_keys,
  end_calc_typing,
  end_keys,
  lose_keys,
  use_calc_typing,
  use_notes_typing,
  use_open_reply,
} from "./typing_holds";
import { pinned_note_preview } from "./view_states";
import { is_text_target } from "./scroll_input";

export function IslandPage() {
  const [settings] = use_settings();
  const appearance = settings.appearance ?? DEFAULT_APPEARANCE;
  const [tab, set_tab] = useState<IslandTab>("live");
  const feeds = use_island_feeds(settings, set_tab);
  use_peek_timer(feeds.peek_id, feeds.clear_peek, PEEK_MS);

  // Hover: the native watcher's raw state, applied after the hover delay or the collapse grace.
  const [raw_hover, set_raw_hover] = useState(false);
  const [hovering, set_hovering] = useState(false);
  const [click_pin, set_click_pin] = useState(false);
  const opening = hover_delay(appearance, true);
  const closing = hover_delay(appearance, false);
  use_event("island-hover", set_raw_hover);

  const [toggle, dispatch_toggle] = useReducer(toggle_reducer, TOGGLE_CLOSED);
  const first_hover = useRef(true);
  useEffect(() => {
    if (!hovering) set_click_pin(false);
    if (first_hover.current) {
      first_hover.current = false;
      return;
    }
    dispatch_toggle({ type: "hover", hovering });
  }, [hovering]);

  const calc_typing = use_calc_typing();
  const notes_typing = use_notes_typing();
  const open_reply_id = use_open_reply();
  const shelf_drag_out = use_shelf_drag_out();
  const pinned = is_pinned({
    files_over: feeds.files_over,
    shelf_drag_out,
    reply_open: open_reply_id !== null,
    calc_typing,
    notes_typing,
    toggle_open: toggle.open,
    click_pin,
  });
  // The opening delay keeps a passing pointer from opening the island; one that is already held open
  // takes the pointer at once, so that letting go of what held it (files dropped on the shelf) keeps it open.
  useEffect(() => {
    if (raw_hover && pinned) {
      set_hovering(true);
      return;
    }
    const timer = setTimeout(() => set_hovering(raw_hover), raw_hover ? opening : closing);
    return () => clearTimeout(timer);
  }, [raw_hover, pinned, opening, closing]);
  const choice = choose_island_mode({
    activities: feeds.activities,
    hovering,
    expand_on_hover: settings.expand_on_hover,
    pinned,
    quiet: feeds.tools.dnd,
    peek_id: feeds.peek_id,
  });
  const mode = choice.mode;

  // The tour comes first: its card in the expanded look, its pill in the compact one.
  const [tour, dispatch_tour] = useReducer(tour_reducer, null);
  useEffect(() => {
    if (!settings.tour_done) dispatch_tour("start");
  }, [settings.tour_done]);
  use_event("tour-start", () => dispatch_tour("start"));
  const shown_tour = tour_view({
    tour,
    dragging: feeds.files_over || open_reply_id !== null,
    hovering,
    expand_on_hover: settings.expand_on_hover,
    activities: feeds.activities,
  });
  useEffect(() => {
    if (shown_tour === "card") dispatch_tour("opened");
  }, [shown_tour]);
  const finish_tour = (open_settings: boolean) => {
    dispatch_tour("skip");
    invoke_logged("finish_tour");
    if (open_settings) invoke_logged("open_settings");
  };
  const look = shown_tour === "card" ? "expanded" : shown_tour === "pill" ? "compact" : mode;

  const mode_ref = useRef(mode);
  mode_ref.current = mode;

  const on_toggle = useCallback(() => dispatch_toggle({ type: "toggle", expanded: mode_ref.current === "expanded" }), []);
  // The island the shortcut opened takes the keyboard, so that the arrows scroll it and Escape
  // closes it; closing it gives the keyboard back to the window that had it.
  useEffect(() => {
    if (!toggle.open) return;
    begin_keys();
    return () => end_keys(true);
  }, [toggle.open]);
  use_event("island-toggle", on_toggle);
  // Listened to for the page's life (closing a closed toggle changes nothing): a listener added
  // only once the island shows open would miss an Escape pressed before the effect ran.
  useEffect(() => {
    const on_key = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !is_text_target(e.target)) dispatch_toggle({ type: "close" });
    };
    document.addEventListener("keydown", on_key);
    return () => document.removeEventListener("keydown", on_key);
  }, []);

  const on_typing_ended = useCallback(() => {
    end_calc_typing(false);
    lose_keys();
    close_reply(false);
  }, []);
  use_event("island-typing-ended", on_typing_ended);
  useEffect(() => {
    if (open_reply_id !== null && !feeds.activities.some((a) => a.id === open_reply_id)) close_reply(true);
  }, [feeds.activities, open_reply_id]);

  const tabs = island_tabs(settings.features);
  useEffect(() => {
    if (tab !== "live" && (mode !== "expanded" || !tabs.includes(tab))) set_tab("live");
  }, [mode, tab, tabs]);

  const on_frame_click = () => {
    if (shown_tour === "pill") dispatch_tour("opened");
    if (!settings.expand_on_hover && mode !== "expanded") {
      set_raw_hover(true);
      set_hovering(true);
      set_click_pin(true);
    }
  };

  const media_activity = feeds.activities.find((a) => a.template === "media");
  const lyrics = load_track_lyrics(media_activity, settings.features.lyrics);
  const pinned_note = pinned_note_preview();
  const sample = system_sampler(settings.features.system_pill && mode === "idle" && settings.idle_style === "pill", false);
  const figures = idle_system_figures(sample);

  const expanded_look = look === "expanded" || look === "peek";
  const classes = ["island", `mode-${look}`];
  if (look === "idle") classes.push(`idle-${settings.idle_style}`);
  if (shown_tour !== "none") classes.push("touring");
  if (black_notch_active(appearance, expanded_look)) classes.push("black-notch");
  const radius = frame_radius(look, settings.idle_style) * size_scale(settings.size);

  let view;
  if (tour && shown_tour === "card") {
    // The card is the column itself: its own width and padding, not the expanded column's twice.
    view = (
      <TourCard
        step={tour.step}
        expand_on_hover={settings.expand_on_hover}
        features={settings.features}
        on_next={() => dispatch_tour("next")}
        on_finish={finish_tour}
      />
    );
  } else if (shown_tour === "pill") {
    view = <TourPill expand_on_hover={settings.expand_on_hover} />;
  } else if (mode === "idle") {
    view = (
      <IdleView
        settings={settings}
        system={feeds.system}
        tools={feeds.tools}
        phone={feeds.phone}
        pinned_note={pinned_note}
        figures={figures}
      />
    );
  } else if (mode === "compact" && choice.focus) {
    view = <CompactView activity={choice.focus} others={feeds.activities.length - 1} lyrics={lyrics} />;
  } else if (mode === "peek" && choice.focus) {
    view = (
      <div className="expanded peek">
        <ActivityCard activity={choice.focus} lyrics={lyrics} />
      </div>
    );
  } else {
    view = (
      <div className="expanded">
        <IslandHeader
          use_24h={settings.use_24h_clock}
          live={feeds.activities.length}
          system={feeds.system}
          phone={feeds.phone}
        />
        <TabBar tab={tab} setTab={set_tab} tabs={tabs} live={feeds.activities.length} />
        {tab === "clipboard" && <ClipboardTab items={feeds.clipboard} />}
        {tab === "shelf" && <ShelfTab items={feeds.shelf} dragging={feeds.files_over} phone={feeds.phone} />}
        {tab === "tools" && (
          <ToolsTab tools={feeds.tools} devices={feeds.devices} shelfOn={settings.features.shelf} phone={feeds.phone} />
        )}
        {tab === "live" &&
          (choice.list.length === 0 ? (
            <EmptyLive />
          ) : (
            <LiveCards list={choice.list} lyrics={lyrics} />
          ))}
      </div>
    );
  }

  return (
    <MotionConfig reducedMotion="user">
      <div className="island-stage">
        <IslandFrame
          classes={classes.join(" ")}
          radii={corner_radii(appearance.shape, radius)}
          grow={raw_hover && !expanded_look ? hover_grow_padding(appearance.hover_grow) : null}
          transition={island_transition(appearance.animation_ms, appearance.easing)}
          fade={fade_transition(appearance.animation_ms)}
          content_key={
            tour && shown_tour === "card" ? `tour-card:${tour.step}` : shown_tour === "pill" ? "tour-pill" : content_key(choice)
          }
          position_key={`${settings.top_offset}:${appearance.shape}`}
          on_click={on_frame_click}
        >
          {view}
        </IslandFrame>
      </div>
    </MotionConfig>
  );
}
