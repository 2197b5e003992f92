/*
 * Builds the activity records for an agent's session and for its questions, and the JSON answer to
 * a permission question. The session forms start from agent_activity_base and the question forms
 * from ask_card_base, each adding only what differs. Both ids derive from the session id, so later
 * events of a session yield the same id, with the question kept apart by its own suffix. The
 * action ids set in permission_card are the ones permission_decision_json accepts, so the two must
 * change together.
 */
#include "core/agents/island_cards.h"

#include <fmt/format.h>

#include "core/agents/island_text.h"

namespace pivra {

ActivityInput agent_activity_base(Agent agent, const HookInput& input) {
    ActivityInput card;
    card.id = session_activity_id(agent, input.session_id);
    card.source = std::string(agent_source(agent));
    card.title = short_path(agent, input.cwd);
    card.icon = std::string(agent_icon(agent));
    card.priority = ActivityPriority::normal;
    return card;
}

ActivityInput working_activity(Agent agent, const HookInput& input, std::string_view detail, std::uint64_t start_ms) {
    ActivityInput card = agent_activity_base(agent, input);
    // `detail` goes in uncut, unlike the text in session_activity; a caller that needs a limit
    // clips it first.
    card.subtitle = fmt::format("{} \xC2\xB7 {}", agent_display_name(agent), detail);
    card.template_ = ActivityTemplate::progress;
    card.state = ActivityState::active;
    card.started_at = start_ms;
    card.ttl = 21600;
    return card;
}

ActivityInput session_activity(Agent agent, const HookInput& input, std::string_view text, ActivityState state,
                               double ttl_seconds) {
    ActivityInput card = agent_activity_base(agent, input);
    card.subtitle = clip_text(text, 200);
    card.template_ = ActivityTemplate::status;
    card.state = state;
    card.ttl = ttl_seconds;
    return card;
}

ActivityInput ask_card_base(Agent agent, const HookInput& input, std::string subtitle) {
    ActivityInput card;
    card.id = ask_card_id(agent, input.session_id);
    card.source = std::string(agent_source(agent));
    card.title = fmt::format("{}: {} asks", short_path(agent, input.cwd), agent_display_name(agent));
    card.subtitle = std::move(subtitle);
    card.icon = std::string(agent_icon(agent));
    card.template_ = ActivityTemplate::alert;
    card.state = ActivityState::warning;
    card.priority = ActivityPriority::high;
    card.ttl = 600;
    return card;
}

ActivityInput permission_card(Agent agent, const HookInput& input) {
    ActivityInput card = ask_card_base(agent, input, ask_title(input));
    card.actions = std::vector<Action>{make_action("allow", "Allow", true), make_action("deny", "Deny", true)};
    return card;
}

ActivityInput approval_card(Agent agent, const HookInput& input) {
    std::string lead;
    // A tool name wins over a message. The message is tested after clipping because text made only
    // of control characters becomes empty there, and then the fixed wording is used.
    if (input.tool_name) {
        lead = ask_title(input);
    } else if (std::string message = input.message ? clip_text(*input.message, 150) : std::string(); !message.empty()) {
        lead = std::move(message);
    } else {
        lead = "A tool needs your OK";
    }
    return ask_card_base(agent, input, fmt::format("{} \xC2\xB7 Answer in the terminal", lead));
}

std::optional<nlohmann::ordered_json> permission_decision_json(std::string_view action_id) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the printed line.
    nlohmann::ordered_json decision = nlohmann::ordered_json::object();
    if (action_id == "allow") {
        decision["behavior"] = "allow";
    } else if (action_id == "deny") {
        decision["behavior"] = "deny";
        decision["message"] = "Denied from the Pivra island.";
    } else {
        // An unknown id yields no decision at all, so it can't be taken for an allow or a deny.
        return std::nullopt;
    }
    nlohmann::ordered_json specific = nlohmann::ordered_json::object();
    specific["hookEventName"] = "PermissionRequest";
    specific["decision"] = std::move(decision);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["hookSpecificOutput"] = std::move(specific);
    return out;
}

} // namespace pivra
