#!/usr/bin/env bash
# The game against damaged files. pref.dat missing, empty, short, odd, noisy, a directory, a
# FIFO, unreadable, in a read-only directory or one anyone may write, or a link; bmp/ missing, or one picture missing, truncated,
# not a BMP, claiming an absurd size, a directory or a FIFO, or stored top-down. Every run must
# exit 0, load what the file's rules say (seen in the select scene's bestScores in the trace), and
# at exit either save the new table in its stored form or leave the old file exactly as it was.
# Each picture that cannot be loaded is named once on stderr, however often scenes load it.
# Hostile pictures run under a memory limit, so an allocation the file cannot justify is a
# failure, not a slow pass. The real binary is killed with SIGKILL at random moments around its
# save. Last, sound/ damaged (a clip that is a directory, a FIFO, /dev/zero, 100 MB, garbage),
# missing from the classic layout, or missing everywhere: one line, and play goes on.
#
# Usage: damaged_files.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
if [ ! -x "$rings" ] || [ ! -d "$run_dir/bmp" ]; then
    echo "FAIL: need the rings binary ($1) and the generated bitmaps in $2/bmp"
    exit 1
fi

work=$(mktemp -d)
chmod 755 "$work" # some cases run as an unprivileged user
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Under ASan a huge request is reported and aborts instead of being mapped lazily.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=256:allocator_may_return_null=0"
mkdir "$work/out"
chmod 777 "$work/out"

skipped=0
note() { echo "  $*"; }

# --- Independent readers of the stored form (not the game's code) -------------------------------

# The 20 scores of a file as "a,b,...", or "short" when fewer than 80 logical bytes come out.
decode_scores() {
    perl -e '
        my $d = "";
        if (open(my $f, "<:raw", $ARGV[0])) { local $/; $d = <$f> // ""; }
        my @b = unpack("C*", $d);
        my @l;
        for (my $i = 0; $i < @b && @l < 80; $i++) {
            $i++ if $b[$i] == 13 && $i + 1 < @b && $b[$i + 1] == 10;
            push @l, $b[$i];
        }
        print @l < 80 ? "short" : join(",", unpack("V20", pack("C80", @l)));
    ' "$1"
}
# The stored form of a table, in hex.
encode_hex() {
    perl -e '
        my $d = pack("V20", split(/,/, $ARGV[0]));
        $d =~ s/\n/\r\n/g;
        print unpack("H*", $d);
    ' "$1"
}
file_hex() { perl -e 'open(my $f, "<:raw", $ARGV[0]) or exit; local $/; print unpack("H*", <$f> // "")' "$1"; }
# A table with the given stage=score pairs set and every other entry 0.
table() {
    local -a s=(0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)
    local pair
    for pair in "$@"; do
        s[${pair%%=*}]=$((${pair#*=}))
    done
    local IFS=,
    echo "${s[*]}"
}
# VALUE repeated COUNT times, comma-separated.
repeat() { local IFS=,; local -a v; for ((i = 0; i < $2; i++)); do v+=("$1"); done; echo "${v[*]}"; }
write_table() { perl -e 'print pack("H*", $ARGV[0])' "$(encode_hex "$1")"; }
zeros=$(table)

select_scores() {
    grep -m1 '"scene":"select"' "$1" | sed -n 's/.*"bestScores":\[\([0-9,]*\)\].*/\1/p'
}
scene_path() { grep -o '"scene":"[a-z]*"' "$1" | uniq | sed 's/"scene":"\(.*\)"/\1/' | tr '\n' ' '; }
leftovers() { find "$1" -mindepth 1 -maxdepth 1 -name '.pref.dat.*' | wc -l; }

# --- Runners -------------------------------------------------------------------------------------

printf 'seed 0\n- x2\nF\n- x3\n' >"$work/to_select.txt"

# As root, permissions stop nothing; the unreadable and read-only cases then run as nobody.
nobody=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null &&
        setpriv --reuid=65534 --regid=65534 --clear-groups -- "$rings" --version >/dev/null 2>&1; then
        nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    else
        nobody=(none)
    fi
fi

# run_in DIR TRACE SCRIPT [ARGS...]: the game headless in DIR; sets rc, err (stderr file).
run_in() {
    local dir=$1 trace=$2 script=$3
    shift 3
    err="$work/out/$(basename "$dir").err"
    (cd "$dir" && exec "${runner[@]}" timeout -k 5 60 "$rings" --headless --input "$script" \
        --trace "$trace" "$@" </dev/null >/dev/null 2>"$err")
    rc=$?
}

# --- pref.dat ------------------------------------------------------------------------------------

# pref_case NAME PREPARE EXPECTED OUTCOME [unprivileged [LOCK]]
#   PREPARE makes pref.dat in the case's directory; EXPECTED is the table the select scene must
#   show; OUTCOME is "saved" (pref.dat then holds EXPECTED in its stored form, exit 0) or "kept"
#   (the old pref.dat is left exactly as it was, one line says the save failed, exit 3). LOCK runs
#   after the directory has been given to the unprivileged user.
pref_case() {
    local name=$1 prepare=$2 expected=$3 outcome=$4 who=${5:-} lock=${6:-}
    local dir="$work/pref-$name" trace="$work/out/pref-$name.jsonl"
    runner=()
    if [ "$who" = unprivileged ]; then
        if [ "${nobody[0]:-}" = none ]; then
            echo "SKIP: pref.dat $name: running as root and cannot drop to an unprivileged user"
            skipped=$((skipped + 1))
            return
        fi
        runner=("${nobody[@]}")
    fi
    mkdir "$dir"
    ln -s "$run_dir/bmp" "$dir/bmp"
    (cd "$dir" && "$prepare")
    [ ${#runner[@]} -gt 0 ] && chown -hR 65534:65534 "$dir"
    [ -n "$lock" ] && (cd "$dir" && "$lock")
    rm -rf "$work/before"
    [ -e "$dir/pref.dat" ] && cp -a "$dir/pref.dat" "$work/before"

    run_in "$dir" "$trace" "$work/to_select.txt"
    local want_rc=0
    [ "$outcome" = kept ] && want_rc=3
    [ "$rc" -eq "$want_rc" ] || fail "pref.dat $name: exit code $rc, expected $want_rc ($(head -c 300 "$err"))"
    local shown
    shown=$(select_scores "$trace")
    [ "$shown" = "$expected" ] || fail "pref.dat $name: the grid shows [$shown], expected [$expected]"

    chmod -R u+rwX "$dir" 2>/dev/null
    case $outcome in
    saved)
        if [ ! -f "$dir/pref.dat" ]; then
            fail "pref.dat $name: no file saved"
        elif [ "$(file_hex "$dir/pref.dat")" != "$(encode_hex "$expected")" ]; then
            fail "pref.dat $name: saved $(file_hex "$dir/pref.dat"), not the stored form of [$expected]"
        fi
        [ -s "$err" ] && fail "pref.dat $name: unexpected stderr: $(cat "$err")"
        ;;
    kept)
        if [ -d "$work/before" ]; then
            diff -r "$work/before" "$dir/pref.dat" >/dev/null ||
                fail "pref.dat $name: the directory in its place changed"
        elif [ -p "$work/before" ]; then
            [ -p "$dir/pref.dat" ] || fail "pref.dat $name: the FIFO in its place was replaced"
        elif ! cmp -s "$work/before" "$dir/pref.dat"; then
            fail "pref.dat $name: the old file was not left as it was"
        fi
        if [ "$(wc -l <"$err")" -ne 1 ] ||
            ! grep -q "^rings: cannot save the best scores to 'pref.dat': .*; this run set no new best score$" "$err"; then
            fail "pref.dat $name: expected one line about the failed save, got: $(cat "$err")"
        fi
        ;;
    esac
    [ "$(leftovers "$dir")" -eq 0 ] && return
    fail "pref.dat $name: temporary files left behind: $(ls -A "$dir")"
}

prep_none() { :; }
prep_empty() { : >pref.dat; }
prep_79() { perl -e 'print "\x01" x 79' >pref.dat; }
# A lone CR is a byte of its own; the 81st byte (a lone LF) is past the table and ignored.
prep_81_lone_cr() { perl -e 'print "\x0D", "\x02" x 79, "\x0A"' >pref.dat; }
# 81 bytes whose last two are a pair: exactly 80 logical bytes, the last one 0x0A.
prep_81_pair_at_end() { perl -e 'print "\x03" x 79, "\x0D\x0A"' >pref.dat; }
# Fixed-seed noise, heavy in CR and LF so the translation is exercised inside the table.
prep_noise() {
    perl -e 'srand(7); print map { chr(rand() < .25 ? 13 : rand() < .33 ? 10 : int(rand(256))) } 1 .. 10000' >pref.dat
}
prep_directory() {
    mkdir pref.dat
    echo "not a table" >pref.dat/inside
}
kept_table=$(table 2=7 5=10 19=4294967295)
prep_unreadable() {
    write_table "$kept_table" >pref.dat
    chmod 000 pref.dat
}
# A tail after the table: any rewrite would drop it, so "left as it was" is visible.
prep_with_tail() {
    write_table "$kept_table" >pref.dat
    printf 'tail bytes' >>pref.dat
}
lock_directory() { chmod 555 .; }
# Opened the ordinary way, a FIFO blocks until a writer comes: the game would hang at start.
prep_fifo() { mkfifo pref.dat; }

echo "pref.dat cases"
pref_case missing prep_none "$zeros" saved
pref_case empty prep_empty "$zeros" saved
pref_case 79-bytes prep_79 "$zeros" saved
pref_case 81-bytes-lone-cr prep_81_lone_cr "$((0x0202020D)),$(repeat $((0x02020202)) 19)" saved
pref_case 81-bytes-pair-at-end prep_81_pair_at_end "$(repeat $((0x03030303)) 19),$((0x0A030303))" saved
noise_dir="$work/noise-source"
mkdir "$noise_dir"
(cd "$noise_dir" && prep_noise)
noise_table=$(decode_scores "$noise_dir/pref.dat")
[ "$noise_table" != short ] || fail "the noise file should hold a table"
pref_case noise prep_noise "$noise_table" saved
pref_case directory prep_directory "$zeros" kept
# A FIFO cannot be read as a table, so it is not the game's to replace.
pref_case fifo prep_fifo "$zeros" kept
if [ "$(id -u)" -eq 0 ] && [ "${nobody[0]:-}" != none ]; then
    note "running as root: the unreadable and read-only cases run as uid 65534"
fi
# Unreadable: nothing can be loaded, and a file the game could not read is never replaced.
pref_case unreadable prep_unreadable "$zeros" kept unprivileged
pref_case read-only-directory prep_with_tail "$kept_table" kept unprivileged lock_directory
# Anyone may write here and nothing stops them swapping pref.dat for a link: no save is made.
prep_shared() {
    write_table "$kept_table" >pref.dat
    chmod 777 .
}
pref_case shared-directory prep_shared "$kept_table" kept
# A link is followed: the file it names is read and stays a private file behind the link.
prep_link() {
    mkdir real
    write_table "$kept_table" >real/scores.dat
    chmod 600 real/scores.dat
    ln -s real/scores.dat pref.dat
}
pref_case link prep_link "$kept_table" saved
[ -L "$work/pref-link/pref.dat" ] || fail "pref.dat link: the link was replaced by a file"
[ "$(stat -c %a "$work/pref-link/real/scores.dat")" = 600 ] ||
    fail "pref.dat link: the file behind the link is now mode $(stat -c %a "$work/pref-link/real/scores.dat")"
[ "$(ls -A "$work/pref-link/real")" = scores.dat ] ||
    fail "pref.dat link: files left beside the file behind the link: $(ls -A "$work/pref-link/real")"

# --- SIGKILL around the save ---------------------------------------------------------------------

# The old file has a tail, so the old and the new table differ as files; a run that gets to its
# exit replaces it. Killed at random moments (seeded, so a failure can be replayed), pref.dat must
# always be one of the two, whole.
echo "SIGKILL during runs"
runner=()
kill_dir="$work/kill"
mkdir "$kill_dir"
ln -s "$run_dir/bmp" "$kill_dir/bmp"
printf -- '- x120\n' >"$work/short_run.txt"
(cd "$kill_dir" && prep_with_tail && cp pref.dat "$work/kill-old")
write_table "$kept_table" >"$work/kill-new"
RANDOM=4242
kept=0 saved=0 stray=0
for round in $(seq 60); do
    cp "$work/kill-old" "$kill_dir/pref.dat"
    (cd "$kill_dir" && exec "$rings" --headless --input "$work/short_run.txt" </dev/null >/dev/null 2>&1) &
    pid=$!
    sleep "0.0$(printf '%02d' $((RANDOM % 40)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if cmp -s "$kill_dir/pref.dat" "$work/kill-old"; then
        kept=$((kept + 1))
    elif cmp -s "$kill_dir/pref.dat" "$work/kill-new"; then
        saved=$((saved + 1))
    else
        fail "kill round $round: pref.dat is neither the old nor the new table ($(file_hex "$kill_dir/pref.dat"))"
        break
    fi
    # A killed save cannot remove its temporary file; count them and start clean.
    stray=$((stray + $(leftovers "$kill_dir")))
    rm -f "$kill_dir"/.pref.dat.*
done
note "60 runs killed at random: $kept left the old file, $saved had saved the new one, $stray temporary file(s) left by killed saves"

# --- A new best score survives however the run ends ---------------------------------------------

# Stage 0 cleared (seed 0, Fire held, one step down) for a total of 500729, then the result screen
# held on. The snapshot of frame 800, past the result screen's first frame, marks the moment the
# best score is in the table; then the run is ended by a signal. pref.dat must hold it already
# (SIGKILL: no handler runs) or be saved through the normal exit (SIGHUP, SIGTERM, SIGINT: exit 0).
echo "signals after a new best score"
printf 'seed 0\n- x2\nF\n-\nF\nF x67\nDF x10\nF x648\n- x1000000\n' >"$work/clear_and_stay.txt"
cleared=$(table 0=500729)
for signal in KILL HUP TERM INT; do
    dir="$work/signal-$signal"
    mkdir "$dir"
    ln -s "$run_dir/bmp" "$dir/bmp"
    (cd "$dir" && exec "$rings" --headless --input "$work/clear_and_stay.txt" --trace t.jsonl \
        --snapshot 800:mark.bmp </dev/null >/dev/null 2>err.txt) &
    pid=$!
    for _ in $(seq 600); do
        [ -s "$dir/mark.bmp" ] && break
        sleep 0.05
    done
    [ -s "$dir/mark.bmp" ] || fail "SIG$signal: frame 800 never came"
    kill -"$signal" "$pid"
    wait "$pid" 2>/dev/null
    rc=$?
    if [ "$signal" = KILL ]; then
        [ "$rc" -eq 137 ] || fail "SIGKILL: exit code $rc, expected death by the signal (137)"
    else
        [ "$rc" -eq 0 ] || fail "SIG$signal: exit code $rc, expected the normal exit (0): $(cat "$dir/err.txt")"
        [ -s "$dir/err.txt" ] && fail "SIG$signal: unexpected stderr: $(cat "$dir/err.txt")"
        [ "$(tail -c 1 "$dir/t.jsonl" | od -An -c | tr -d ' ')" = '\n' ] ||
            fail "SIG$signal: the trace does not end with a whole line"
    fi
    [ "$(decode_scores "$dir/pref.dat")" = "$cleared" ] ||
        fail "SIG$signal: pref.dat holds [$(decode_scores "$dir/pref.dat")], expected [$cleared]"
done

# --- Games saving side by side, and the player's own files -------------------------------------

# Pairs of games in one directory, ending together: each save goes through (exit 0, nothing on
# stderr) and pref.dat is always one whole table.
echo "games saving at once"
pair_dir="$work/pairs"
mkdir "$pair_dir"
ln -s "$run_dir/bmp" "$pair_dir/bmp"
printf 'seed 0\n- x2\nF\n- x3\n' >"$work/pair.txt"
# The player's own files beside pref.dat, of shapes near the temporary files': never touched.
for name in .pref.dat.backup .pref.dat.Ab12Cd .pref.dat.1.Ab12C .pref.dat.2024.backup; do
    echo "mine" >"$pair_dir/$name"
    touch -d '2 hours ago' "$pair_dir/$name"
done
for pair in $(seq 20); do
    pids=()
    for side in 1 2; do
        (cd "$pair_dir" && exec "$rings" --headless --input "$work/pair.txt" </dev/null \
            >/dev/null 2>"$work/out/pair-$side.err") &
        pids+=($!)
    done
    for side in 1 2; do
        wait "${pids[$((side - 1))]}"
        rc=$?
        [ "$rc" -eq 0 ] || fail "pair $pair, game $side: exit code $rc ($(cat "$work/out/pair-$side.err"))"
        [ -s "$work/out/pair-$side.err" ] && fail "pair $pair, game $side: stderr: $(cat "$work/out/pair-$side.err")"
    done
    [ "$(decode_scores "$pair_dir/pref.dat")" = "$zeros" ] || fail "pair $pair: pref.dat is not a whole table"
done
for name in .pref.dat.backup .pref.dat.Ab12Cd .pref.dat.1.Ab12C .pref.dat.2024.backup; do
    [ "$(cat "$pair_dir/$name" 2>/dev/null)" = mine ] || fail "the player's $name was removed or changed"
done
[ "$(find "$pair_dir" -mindepth 1 -maxdepth 1 -name '.pref.dat.*' | wc -l)" -eq 4 ] ||
    fail "temporary files left beside pref.dat: $(ls -A "$pair_dir")"

# --- bmp/ ----------------------------------------------------------------------------------------

# Title, grid, stage 0, back to the grid, stage 0 again, the grid, quit: every scene but the result
# is entered, and the grid three times, so a picture that fails is loaded again and again.
cat >"$work/visit.txt" <<'SCRIPT'
seed 0
- x2
F
- x3
F
- x20
esc
- x3
F
- x20
esc
- x3
esc
SCRIPT
visit_path="title select game select game select "

# What each scene loads; every generated picture must be in one of these lists.
title_files=(back ring12 press)
select_files=(select sball snum)
ring_files=(ring12 ring13 ring14 ring15 ring23 ring24 ring25 ring32 ring33 ring34 ring35 ring42 ring43 ring44 ring45 ring53 ring54 ring55 ring61)
game_files=(back player shot count score combo sec ready go over clear crash "${ring_files[@]}")
result_files=(result rnum sball)
[ "$(find "$run_dir/bmp" -maxdepth 1 -name '*.bmp' | wc -l)" -eq 37 ] || fail "expected the 37 generated bitmaps in $run_dir/bmp"

# A limit on the address space far below what a 100000 x 100000 picture would take; dropped when
# the binary cannot even start in it (a sanitizer's shadow memory, for one; ASan then enforces
# max_allocation_size_mb instead).
limit_kb=262144
limited=(bash -c "ulimit -v $limit_kb && exec \"\$@\"" limited)
if ! bash -c 'ulimit -v '$limit_kb' || exit 1; "$@"; exit $?' probe "$rings" --version >/dev/null 2>&1; then
    note "the binary cannot start in ${limit_kb} KB of address space (a sanitizer's shadow memory?); running without the limit"
    limited=()
fi
control="$work/bmp-control"
mkdir "$control"
cp -r "$run_dir/bmp" "$control/bmp"
runner=("${limited[@]}")
run_in "$control" "$work/out/control.jsonl" "$work/visit.txt" --snapshot 0:"$work/out/control-0.bmp" --snapshot 10:"$work/out/control-10.bmp"
[ "$rc" -eq 0 ] || fail "bmp control: exit code $rc ($(head -c 300 "$err"))"
[ -s "$err" ] && fail "bmp control: unexpected stderr: $(cat "$err")"
[ "$(scene_path "$work/out/control.jsonl")" = "$visit_path" ] ||
    fail "bmp control: scenes ran as '$(scene_path "$work/out/control.jsonl")'"

# check_named CASE ERRFILE EXPECTED...: stderr is exactly one well-formed line per expected
# picture, each naming it once, and nothing else.
check_named() {
    local name=$1 errfile=$2
    shift 2
    local expected got bad
    expected=$(printf '%s\n' "$@" | sort -u | sed 's|.*|bmp/&.bmp|')
    bad=$(grep -v -E '^rings: cannot load bmp/[a-z0-9]+\.bmp: .+$' "$errfile")
    [ -z "$bad" ] || fail "bmp $name: stray stderr lines: $bad"
    got=$(sed -n 's/^rings: cannot load \(bmp\/[a-z0-9]*\.bmp\): .*/\1/p' "$errfile" | sort)
    local repeated
    repeated=$(echo "$got" | uniq -d)
    [ -z "$repeated" ] || fail "bmp $name: named more than once: $repeated"
    [ "$(echo "$got" | uniq)" = "$expected" ] ||
        fail "bmp $name: named [${got//$'\n'/ }], expected [${expected//$'\n'/ }]"
}

# bmp_case NAME DAMAGE REASON FILE...: a copy of bmp/ damaged by the function DAMAGE; the run
# must still go through every scene and name exactly FILE... (none for a picture that is fine),
# with REASON in the message.
bmp_case() {
    local name=$1 damage=$2 reason=$3
    shift 3
    local dir="$work/bmp-$name"
    mkdir "$dir"
    cp -r "$run_dir/bmp" "$dir/bmp"
    (cd "$dir/bmp" && "$damage")
    runner=("${limited[@]}")
    run_in "$dir" "$work/out/bmp-$name.jsonl" "$work/visit.txt" --snapshot 0:"$work/out/$name-0.bmp" --snapshot 10:"$work/out/$name-10.bmp"
    [ "$rc" -eq 0 ] || fail "bmp $name: exit code $rc ($(head -c 300 "$err"))"
    [ "$(scene_path "$work/out/bmp-$name.jsonl")" = "$visit_path" ] ||
        fail "bmp $name: scenes ran as '$(scene_path "$work/out/bmp-$name.jsonl")'"
    if [ $# -eq 0 ]; then
        [ -s "$err" ] && fail "bmp $name: unexpected stderr: $(cat "$err")"
    else
        check_named "$name" "$err" "$@"
        grep -q -- "$reason" "$err" || fail "bmp $name: the message does not say '$reason': $(cat "$err")"
    fi
}

# Sets the declared width and height of a BMP in place.
declare_size() { perl -e 'open(my $f, "+<:raw", $ARGV[0]) or die; seek($f, 18, 0); print $f pack("l<l<", $ARGV[1], $ARGV[2])' "$@"; }
# Rewrites a bottom-up BMP as the same picture stored top-down (rows reversed, height negated).
to_top_down() {
    perl -e '
        open(my $f, "<:raw", $ARGV[0]) or die; local $/; my $d = <$f>; close $f;
        my ($off, $w, $h, $bpp) = (unpack("V", substr($d, 10, 4)), unpack("l<l<", substr($d, 18, 8)), unpack("v", substr($d, 28, 2)));
        my $row = int(($w * $bpp + 31) / 32) * 4;
        my $pixels = join("", reverse map { substr($d, $off + $_ * $row, $row) } 0 .. $h - 1);
        substr($d, 22, 4) = pack("l<", -$h);
        substr($d, $off, $h * $row) = $pixels;
        open($f, ">:raw", $ARGV[0]) or die; print $f $d;
    ' "$1"
}
damage_missing_one() { rm sball.bmp; }
damage_truncated() { truncate -s 1000 back.bmp; }
damage_not_bmp() { printf 'P3\n640 480\n255\nthis is not a bitmap\n' >select.bmp; }
damage_huge() { declare_size ring15.bmp 100000 100000; }
damage_huge_top_down() { declare_size player.bmp 100000 -100000; }
damage_directory() { rm go.bmp && mkdir go.bmp; }
damage_top_down() { to_top_down back.bmp; }
damage_fifo() { rm press.bmp && mkfifo press.bmp; }

echo "bmp cases"
bmp_case one-missing damage_missing_one "no such file" sball
bmp_case truncated damage_truncated "truncated" back
bmp_case not-a-bmp damage_not_bmp "not a BMP" select
bmp_case 100000-square damage_huge "size" ring15
bmp_case 100000-square-top-down damage_huge_top_down "size" player
bmp_case directory damage_directory "regular file" go
bmp_case fifo damage_fifo "regular file" press
# Every picture the visit's scenes load gone at once but back.bmp, which keeps the directory the
# game's (without it the pictures beside the program are used): each is named once, however
# often its scene is entered.
visited_files=("${title_files[@]}" "${select_files[@]}" "${game_files[@]}")
gone_files=()
for picture in "${visited_files[@]}"; do
    [ "$picture" = back ] || gone_files+=("$picture")
done
damage_visited_missing() { for picture in "${gone_files[@]}"; do rm -f "$picture.bmp"; done; }
bmp_case visited-missing damage_visited_missing "no such file" "${gone_files[@]}"
listed=$(printf '%s\n' "${visited_files[@]}" "${result_files[@]}" | sort -u)
generated=$(find "$run_dir/bmp" -maxdepth 1 -name '*.bmp' -printf '%f\n' | sed 's/\.bmp$//' | sort)
[ "$listed" = "$generated" ] || fail "bmp: pictures in no scene's list, or listed and not drawn:" \
    "$(comm -3 <(echo "$listed") <(echo "$generated") | tr -d '\t' | tr '\n' ' ')"
# A negative height is a legitimate top-down picture: it loads, and draws the same.
bmp_case top-down damage_top_down ""
for frame in 0 10; do
    cmp -s "$work/out/top-down-$frame.bmp" "$work/out/control-$frame.bmp" ||
        fail "bmp top-down: frame $frame differs from the same picture stored bottom-up"
done

# No bmp/ at all, through every scene: play stage 0 (fire held, weaving) until its result screen,
# then back to the grid. One line names the places looked at, and every frame is black. The
# program is a copy with no bmp/ beside it, so it finds none there either.
missing="$work/bmp-missing"
mkdir "$missing" "$work/lonely"
cp "$rings" "$work/lonely/rings"
{
    printf 'seed 0\n- x2\nF\n- x3\nF\n-\nUF x70\n'
    for _ in $(seq 8); do printf 'DF x140\nUF x140\n'; done
    for _ in $(seq 12); do printf -- '-\nF\n'; done
    printf -- '- x3\nesc\n'
} >"$work/play.txt"
runner=("${limited[@]}")
tree_rings=$rings
rings=$work/lonely/rings
run_in "$missing" "$work/out/missing.jsonl" "$work/play.txt" --snapshot 3:"$work/out/missing-3.bmp" --snapshot 300:"$work/out/missing-300.bmp"
rings=$tree_rings
[ "$rc" -eq 0 ] || fail "bmp missing altogether: exit code $rc ($(head -c 300 "$err"))"
path=$(scene_path "$work/out/missing.jsonl")
case $path in
*result*) ;;
*) note "bmp missing altogether: stage 0 was not cleared (scenes: $path)" ;;
esac
{ [ "$(wc -l <"$err")" -eq 1 ] && grep -q "^rings: no bitmaps in ./bmp, $work/lonely/bmp, .*; playing without pictures$" "$err"; } ||
    fail "bmp missing altogether: expected one line naming the places, got: $(head -c 300 "$err")"
for frame in 3 300; do
    perl -e 'open(my $f, "<:raw", $ARGV[0]) or exit 1; local $/; my $d = <$f>; exit(substr($d, unpack("V", substr($d, 10, 4))) =~ /[^\0]/ ? 1 : 0)' \
        "$work/out/missing-$frame.bmp" || fail "bmp missing altogether: frame $frame is not all black"
done

# --- sound/ --------------------------------------------------------------------------------------

# The clips are read once the window is up and sound plays, so these runs have a window (SDL's
# dummy video driver) and a real audio device (the disk driver, whose file shows what was heard).
# The title's music is enough to hear that play went on.
printf 'seed 0\n- x20\nesc\n' >"$work/title.txt"

# sound_run DIR: the game in a window in DIR; sets rc and err (stderr without the disk driver's
# own banner).
sound_run() {
    local dir=$1
    err="$work/out/$(basename "$dir").err"
    (cd "$dir" && exec "${runner[@]}" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw \
        timeout -k 5 30 "$rings" --window --input "$work/title.txt" </dev/null >/dev/null \
        2>"$err.all")
    rc=$?
    grep -v '^CRITICAL: ' "$err.all" >"$err"
}
heard() { perl -e 'open(my $f, "<:raw", $ARGV[0]) or exit 1; local $/; exit((<$f> // "") =~ /[^\0]/ ? 0 : 1)' "$1"; }

# sound_case NAME DAMAGE REASON: a copy of sound/ whose shot.wav DAMAGE spoils; the run must go
# through, say in one line that shot.wav is missing and why, and still play the other sounds.
sound_case() {
    local name=$1 damage=$2 reason=$3
    local dir="$work/sound-$name"
    mkdir "$dir"
    ln -s "$run_dir/bmp" "$dir/bmp"
    cp -r "$run_dir/sound" "$dir/sound"
    (cd "$dir/sound" && "$damage")
    runner=("${limited[@]}")
    sound_run "$dir"
    [ "$rc" -eq 0 ] || fail "sound $name: exit code $rc ($(head -c 300 "$err.all"))"
    [ "$(cat "$err")" = "rings: some sounds are missing: sound/shot.wav: $reason" ] ||
        fail "sound $name: expected one line naming sound/shot.wav ($reason), got: $(head -c 300 "$err")"
    heard "$dir/out.raw" || fail "sound $name: nothing was heard"
}
sound_directory() { rm shot.wav && mkdir shot.wav; }
sound_fifo() { rm shot.wav && mkfifo shot.wav; }
sound_zero() { rm shot.wav && ln -s /dev/zero shot.wav; }
# A header that promises 100 MB of samples, and the samples (zeros, sparse on the disk).
sound_huge() {
    perl -e 'print "RIFF", pack("V", 36 + 104857600), "WAVEfmt ", pack("VvvVVvv", 16, 1, 1, 48000, 96000, 2, 16), "data", pack("V", 104857600)' >shot.wav
    truncate -s $((44 + 104857600)) shot.wav
}
sound_garbage() { printf 'this is not a sound\n' >shot.wav; }

echo "sound cases"
sound_case directory sound_directory "not a regular file"
sound_case fifo sound_fifo "not a regular file"
sound_case dev-zero sound_zero "not a regular file"
sound_case 100-mb sound_huge "file too large"
sound_case garbage sound_garbage "not a WAV file"

# The classic layout without sound/: the sounds beside the program are played, without a word.
dir="$work/sound-beside-program"
mkdir "$dir"
ln -s "$run_dir/bmp" "$dir/bmp"
runner=()
sound_run "$dir"
[ "$rc" -eq 0 ] || fail "sound beside the program: exit code $rc ($(head -c 300 "$err.all"))"
[ -s "$err" ] && fail "sound beside the program: unexpected stderr: $(cat "$err")"
heard "$dir/out.raw" || fail "sound beside the program: nothing was heard"

# No sound/ anywhere (a copy of the program with nothing beside it): one line naming the places.
dir="$work/sound-nowhere"
mkdir "$dir"
ln -s "$run_dir/bmp" "$dir/bmp"
rings=$work/lonely/rings
sound_run "$dir"
rings=$tree_rings
[ "$rc" -eq 0 ] || fail "no sounds anywhere: exit code $rc ($(head -c 300 "$err.all"))"
{ [ "$(wc -l <"$err")" -eq 1 ] && grep -q "^rings: no sounds in ./sound, $work/lonely/sound, .*; playing without sound$" "$err"; } ||
    fail "no sounds anywhere: expected one line naming the places, got: $(head -c 300 "$err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
if [ "$skipped" -ne 0 ]; then
    echo "$skipped case(s) could not run; the others passed"
    exit 77
fi
echo "all damaged-file checks passed"
