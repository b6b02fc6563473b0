# Sourced by the scripts: --help, refusals of bad arguments, and HANDGLOW_CHECK_ARGS=1, with
# which a script checks its arguments and exits 0 before doing anything (the README's check).
script_name=scripts/${0##*/}

# The script's header comment is its help. The script is found beside this file, since most
# scripts change to the top of the tree before they source it: "$0" may be relative to where
# they were started.
show_help() {
  sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$(dirname "${BASH_SOURCE[0]}")/../${0##*/}"
}

bad_usage() {
  echo "$script_name: $* (see $script_name --help)" >&2
  exit 2
}

# NAME VALUE: a whole number of at least 1.
check_count() {
  [[ $2 =~ ^[0-9]{1,9}$ ]] && [ "$2" -ge 1 ] || bad_usage "$1 must be a whole number from 1, not '$2'"
}

# After the arguments are checked.
arguments_checked() {
  if [ "${HANDGLOW_CHECK_ARGS:-}" = 1 ]; then exit 0; fi
}

# The first argument of a script that takes no options: --help, or a refusal of other options.
first_argument() {
  case "${1:-}" in
    --help | -h) show_help; exit 0 ;;
    --) ;;
    -*) bad_usage "unknown option $1" ;;
  esac
}

# OPT [windows] of a bench's --train-option: what the bench sets itself and names in its tables
# (the seed; with "windows", the window) is its own to give, so that a table never names a
# seed or a window that was not used.
check_train_option() {
  case $1 in
    --seed | --seed=*) bad_usage "--train-option: the seed is the bench's own option, --seeds=N,..." ;;
    --window | --window=*)
      [ "${2:-}" != windows ] || bad_usage "--train-option: the bench chooses the windows and names them in its table" ;;
  esac
}

# TRAINER ROOTS OPT...: a bench's --train-option values, refused in handglow-train's own words
# (status 2) once the trainer is built, before anything is recorded or captured for minutes, as
# for a training of ROOTS (1 or 2) sessions. The trainer reads its options before it looks for
# these roots, which do not exist: status 2 is the options'; 0, --help or the like, trains nothing.
check_trainer_options() {
  local trainer=$1 count=$2 out status roots=(/nonexistent/session-1)
  shift 2
  [ $# -gt 0 ] || return 0
  [ "$count" = 1 ] || roots+=(/nonexistent/session-2)
  out=$("$trainer" "${roots[@]}" /nonexistent/model.tflite "$@" 2>&1) && status=0 || status=$?
  [ "$status" != 0 ] || bad_usage "--train-option: $* would train nothing"
  local what="--train-option"
  [ "$count" = 2 ] || what+=", in a pair's training of one session"
  [ "$status" != 2 ] ||
    bad_usage "$what: $(grep -m 1 '^handglow-train: ' <<<"$out" | sed 's/^handglow-train: //')"
}
