#include "cli/agents/posix_prompt_hooks.h"

#include <fmt/format.h>

namespace pivra::cli {
namespace {

// Both shells run this function alike: $1 the exit status, $2 the run time in
// milliseconds, $3 the command line. The title is the trimmed line, cut to 59
// characters and "…" beyond 60; the time is whole seconds, as `pivra run`
// counts them. The card stays until it is dismissed. The post runs detached
// (a subshell's background job, which no job table lists), with no terminal
// and a limit of its own, so a stopped or hung Pivra never holds the prompt.
constexpr std::string_view kReportHead = R"sh(    __pivra_report() {
        local cmd=$3 state=success verb=Finished took secs=$(($2 / 1000))
        cmd=${cmd#"${cmd%%[![:space:]]*}"}
        cmd=${cmd%"${cmd##*[![:space:]]}"}
        [[ -n $cmd ]] || return 0
        if ((${#cmd} > 60)); then cmd="${cmd:0:59}…"; fi
        if (($1 != 0)); then state=error verb=Failed; fi
        if ((secs >= 60)); then printf -v took '%dm %02ds' $((secs / 60)) $((secs % 60)); else took=${secs}s; fi
        ( command timeout 5 )sh";

constexpr std::string_view kReportTail =
    R"sh( "$cmd" --source terminal --icon builtin:terminal --state "$state" -s "$verb in $took" </dev/null >/dev/null 2>&1 & )
    }
)sh";

std::string report_function(std::string_view push_command) {
  return std::string(kReportHead) + std::string(push_command) + std::string(kReportTail);
}

std::string heading(std::uint64_t threshold_seconds) {
  return fmt::format(
      "# Pivra: show long-running commands on the island (threshold {}s)\n"
      "if [[ -z ${{__pivra_hooked-}} ]]; then\n"
      "    __pivra_hooked=1\n"
      "    __pivra_threshold={}\n",
      threshold_seconds, threshold_seconds);
}

// PS0 is expanded once for each command line the user enters (never for an
// empty one, nor for PROMPT_COMMAND), just before it runs: it counts the line
// and stamps its start in microseconds. The first simple command the DEBUG
// trap sees on a counted line is the title when history did not keep the line.
// The DEBUG trap is set at the first prompt, at the top level of the shell,
// where the user's own trap is visible (a sourced file or a function sees
// none) and is kept after ours. $? and $_ pass through unchanged.
constexpr std::string_view kBashBody = R"sh(    __pivra_line=0 __pivra_seen=0 __pivra_reported=0 __pivra_started=0 __pivra_status=0
    __pivra_none= __pivra_command= __pivra_history=$HISTCMD __pivra_arming=1
    __pivra_precmd() {
        __pivra_status=$?
        local ms text
        if ((__pivra_line != __pivra_reported)); then
            __pivra_reported=$__pivra_line __pivra_seen=$__pivra_line
            ms=$(((10#0${EPOCHREALTIME//[!0-9]/} - __pivra_started) / 1000))
            if ((ms >= __pivra_threshold * 1000)); then
                text=$__pivra_command
                if ((HISTCMD > __pivra_history)); then
                    text=$(HISTTIMEFORMAT= builtin history 1)
                    [[ $text =~ ^[[:space:]]*[0-9]+[*]?[[:space:]]+ ]] && text=${text:${#BASH_REMATCH}}
                fi
                __pivra_report "$__pivra_status" "$ms" "$text"
            fi
        fi
        __pivra_history=$HISTCMD
    }
    __pivra_back() { return "$__pivra_status"; }
    __pivra_debug() {
        local status=$?
        if ((__pivra_seen != __pivra_line)) && [[ $BASH_COMMAND != __pivra_precmd ]]; then
            __pivra_seen=$__pivra_line __pivra_command=$BASH_COMMAND
        fi
        return "$status"
    }
    __pivra_user_trap() { __pivra_user_debug=${2-}; }
    __pivra_arm() {
        __pivra_arming= __pivra_user_debug=
        [[ -z $1 ]] || eval "__pivra_user_trap ${1#trap }"
        trap '__pivra_debug "$_"'"${__pivra_user_debug:+$'\n'$__pivra_user_debug}" DEBUG
    }
    PS0='${__pivra_none:0:$((__pivra_line += 1, __pivra_started = 10#0${EPOCHREALTIME//[!0-9]/}, 0))}'${PS0-}
    __pivra_prompt='__pivra_precmd; ${__pivra_arming:+__pivra_arm "$(trap -p DEBUG)"}; __pivra_back'
    if [[ $(declare -p PROMPT_COMMAND 2>/dev/null) == "declare -a"* ]]; then
        PROMPT_COMMAND=("$__pivra_prompt" "${PROMPT_COMMAND[@]}")
    else
        PROMPT_COMMAND=$__pivra_prompt$'\n'${PROMPT_COMMAND-}
    fi
fi
)sh";

// Every hook function sees the command's own $?; ours go first.
constexpr std::string_view kZshBody = R"sh(    typeset -g __pivra_started= __pivra_command=
    zmodload zsh/datetime 2>/dev/null
    __pivra_preexec() {
        __pivra_started=${EPOCHREALTIME:-$SECONDS}
        __pivra_command=${1:-$3}
    }
    __pivra_precmd() {
        local -i ok=$? ms
        emulate -L zsh
        [[ -n $__pivra_started ]] || return 0
        ms=$(( (${EPOCHREALTIME:-$SECONDS} - __pivra_started) * 1000 ))
        __pivra_started=
        if (( ms >= __pivra_threshold * 1000 )); then __pivra_report $ok $ms "$__pivra_command"; fi
    }
    typeset -ga preexec_functions precmd_functions
    preexec_functions=(__pivra_preexec "${preexec_functions[@]}")
    precmd_functions=(__pivra_precmd "${precmd_functions[@]}")
fi
)sh";

} // namespace

std::string bash_hook_script(std::uint64_t threshold_seconds, std::string_view push_command) {
  return heading(threshold_seconds) + report_function(push_command) + std::string(kBashBody);
}

std::string zsh_hook_script(std::uint64_t threshold_seconds, std::string_view push_command) {
  return heading(threshold_seconds) + report_function(push_command) + std::string(kZshBody);
}

} // namespace pivra::cli
