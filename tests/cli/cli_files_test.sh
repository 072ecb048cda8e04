#!/usr/bin/env bash
# Puts talvane-resgen-cli's files through the bad luck a map maker meets: two names of one file,
# runs at the same moment, links, FIFOs and devices, permissions and owners, signals, a file-size
# limit, a full disk, and values that mean nothing. A file is only ever left as it was or holds
# the complete new content, and every failure names the file.
# Usage: cli_files_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$(realpath "$1")
source "$(dirname "$0")/../support/shell_check.sh"
set -m # background runs get the default signal actions, as from a terminal

belt=(--band far --per-sphere 20 --radius 1500 --distribution belt)
never_ends=9007199254740991 # the most spheres a run may make: it runs until stopped
partials() { find "$work" -name '.*talvane*' | wc -l; }
await_partial() { # until a running run's partial file has appeared, or ten seconds
    for _ in $(seq 200); do
        [ "$(partials)" = 0 ] || return 0
        sleep 0.05
    done
}
same() { cmp -s "$1" "$2"; }
mode_of() { stat -c %a "$1"; }
# Runs the program with a guard against hanging, so that a fault fails the test, not the CI run.
run() { timeout 60 "$cli" "$@"; }

printf 'Resources     Asteroid,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?\r\n' >"$work/orig.res"
fresh() { # file: a copy of the original map, writable
    rm -f "$1"
    cp "$work/orig.res" "$1"
}

# Two outputs that are one file are refused before anything is written.
fresh "$work/map.res"
ln -s map.res "$work/link.res"
ln "$work/map.res" "$work/hard.res"
mkdir "$work/sub"
while IFS='|' read -r name lines picture; do
    (cd "$work/sub" && run "${belt[@]}" --count 3 $lines --preview "$picture") 2>"$work/err"
    status=$?
    check "$name is refused with 2" test "$status" = 2
    check "$name is explained" grep -q "same file" "$work/err"
    check "$name leaves the map" same "$work/map.res" "$work/orig.res"
    check "$name makes no file" test ! -e "$work/sub/new.res" -a ! -e "$work/sub/new.svg"
done <<'TABLE'
append and preview one name|--append ../map.res|../map.res
through ./|--append ../map.res|.././map.res
through a symbolic link|--append ../link.res|../map.res
through a hard link|--append ../map.res|../hard.res
output and preview one name|--output ../map.res|../map.res
one new file twice|--output new.res|./new.res
TABLE
(cd "$work" && run "${belt[@]}" --count 3 --preview map.res >map.res) 2>"$work/err"
check "a preview onto standard output's file is refused" test $? = 2

# A --clear-of file is read, so no other role may write it, nor may it be named twice; the
# map's bytes stay as they were and no other file is made.
while IFS='|' read -r name options mention; do
    fresh "$work/map.res"
    ln -f "$work/map.res" "$work/hard.res"
    fresh "$work/other.res"
    rm -f "$work/sub/new.res" "$work/sub/new.svg"
    read -ra args <<<"$options"
    (cd "$work/sub" && run "${belt[@]}" --count 3 --min-gap 10 "${args[@]}") >"$work/out" \
        2>"$work/err"
    status=$?
    check "$name is refused with 2" test "$status" = 2
    check "$name is explained" grep -q -- "$mention" "$work/err"
    check "$name leaves the map" same "$work/map.res" "$work/orig.res"
    check "$name leaves the other file" same "$work/other.res" "$work/orig.res"
    check "$name writes no lines" test ! -s "$work/out"
    check "$name makes no file" test ! -e "$work/sub/new.res" -a ! -e "$work/sub/new.svg"
done <<'TABLE'
a preview onto --clear-of|--output new.res --clear-of ../map.res --preview ../map.res|--preview and --clear-of name the same file, ../map.res
an output onto --clear-of|--clear-of ../map.res --output ../map.res|--output and --clear-of name the same file
an output onto --clear-of through ./|--clear-of .././map.res --output ../map.res|--output and --clear-of name the same file
an output onto --clear-of through a hard link|--clear-of ../hard.res --output ../map.res|--output and --clear-of name the same file
a preview onto --clear-of through a symbolic link|--clear-of ../link.res --preview ../map.res|--preview and --clear-of name the same file
a preview onto the second --clear-of|--clear-of ../other.res --clear-of ../map.res --preview ../hard.res|--preview and --clear-of
a preview of an append onto --clear-of|--append ../other.res --clear-of ../map.res --preview ../map.res|--preview and --clear-of
a file to be made as --clear-of and --output|--clear-of new.res --output ./new.res|--output and --clear-of name the same file
one --clear-of file twice|--clear-of ../map.res --clear-of ../hard.res|--clear-of names the same file twice, ../map.res and ../hard.res
TABLE
(cd "$work" && run "${belt[@]}" --count 3 --min-gap 10 --clear-of map.res 1<>map.res) 2>"$work/err"
check "standard output over a --clear-of file is refused" test $? = 2
check "standard output over a --clear-of file is explained" grep -q "standard output goes to" "$work/err"
check "standard output over a --clear-of file leaves it" same "$work/map.res" "$work/orig.res"
# The map appended to is kept clear of anyway: naming it --clear-of too is harmless.
fresh "$work/map.res"
ln -f "$work/map.res" "$work/hard.res"
(cd "$work" && run "${belt[@]}" --count 3 --min-gap 10 --clear-of ./hard.res --append map.res)
check "--append onto a --clear-of file adds to it" test "$(wc -l <"$work/map.res")" = 4
fresh "$work/map.res"
ln -f "$work/map.res" "$work/hard.res"
(cd "$work" && run "${belt[@]}" --count 3 --min-gap 10 --clear-of map.res >>map.res)
check "standard output onto the end of a --clear-of file adds to it" \
    test "$(wc -l <"$work/map.res")" = 4
fresh "$work/map.res"
ln -f "$work/map.res" "$work/hard.res"

# Runs at the same moment take turns: every run's lines land, each exactly once.
fresh "$work/race.res"
for i in 1 2 3 4 5 6 7 8; do
    run "${belt[@]}" --count 2000 --seed "$i" --distribution "run$i" --append "$work/race.res" \
        2>/dev/null &
done
wait
check "eight appends keep the map's first line" \
    same <(head -1 "$work/race.res") "$work/orig.res"
check "eight appends land, 2000 lines each" \
    test "$(cut -d, -f6 "$work/race.res" | sort | uniq -c | awk '$1 == 2000' | wc -l)" = 8
for i in 1 2 3 4 5 6 7 8; do
    run "${belt[@]}" --count 2000 --seed "$i" --distribution "run$i" --output "$work/one.res" &
done
wait
check "eight outputs leave one complete run" \
    test "$(cut -d, -f6 "$work/one.res" | sort | uniq -c | awk '{print $1}')" = 2000
check "races leave no partial files" test "$(partials)" = 0

# With --min-gap the map is read under the lock the lines are added under, so runs at the same
# moment take turns whole. The test holds the lock itself until both runs wait for it; read
# before the lock, their spheres would overlap.
await_waiting() { # error files: until each says its run waits for the lock, or ten seconds
    local waiting file
    for _ in $(seq 200); do
        waiting=0
        for file; do
            grep -q "waiting for another program" "$file" 2>/dev/null && waiting=$((waiting + 1))
        done
        [ "$waiting" = $# ] && return 0
        sleep 0.05
    done
}
crowd=(--band really-close --per-sphere 5 --distribution rock --radius 30 --count 300)
dense=("${crowd[@]}" --min-gap 5)
fresh "$work/turns.res"
exec 9<>"$work/turns.res"
flock 9
pids=()
for seed in 1 2; do
    run "${dense[@]}" --seed "$seed" --append "$work/turns.res" 9>&- 2>"$work/err$seed" &
    pids+=($!)
done
await_waiting "$work/err1" "$work/err2"
flock -u 9
exec 9>&-
for pid in "${pids[@]}"; do
    wait "$pid"
    check "a --min-gap append that waited succeeds" test $? = 0
done
run check "$work/turns.res" >"$work/out"
check "two --min-gap appends at once land, 300 lines each" test "$(wc -l <"$work/turns.res")" = 601
check "two --min-gap appends at once keep clear of each other" \
    grep -q "601 resource lines .* 0 errors, 0 warnings" "$work/out"

# What another program adds while a run waits for the lock is kept clear of and drawn: the run
# gives the same lines and picture as one that starts after it.
run "${dense[@]}" --seed 3 >"$work/meanwhile.res"
printf 'Resources     Asteroid,90000,0,0,Sphere,a.dist,40,20,2,0,0,0,?\r\n' >>"$work/meanwhile.res"
for gap in "--min-gap 5" ""; do
    # shellcheck disable=SC2206 # no gap is no word
    args=("${crowd[@]}" $gap --seed 4)
    fresh "$work/waited.res"
    exec 9<>"$work/waited.res"
    flock 9
    run "${args[@]}" --append "$work/waited.res" --preview "$work/waited.svg" 9>&- 2>"$work/err" &
    pid=$!
    await_waiting "$work/err"
    cat "$work/meanwhile.res" >>"$work/waited.res"
    flock -u 9
    exec 9>&-
    wait "$pid"
    check "a run that waited for the lock (${gap:-no gap}) succeeds" test $? = 0
    cat "$work/orig.res" "$work/meanwhile.res" >"$work/after.res"
    run "${args[@]}" --append "$work/after.res" --preview "$work/after.svg"
    check "a run that waited (${gap:-no gap}) keeps clear of the lines added meanwhile" \
        same "$work/waited.res" "$work/after.res"
    check "a run that waited (${gap:-no gap}) draws the map as it holds it" \
        same "$work/waited.svg" "$work/after.svg"
done

# Links are followed; FIFOs and devices are written straight into; folders are refused at once.
fresh "$work/real.res"
ln -sf real.res "$work/link.res"
run "${belt[@]}" --count 3 --seed 7 --append "$work/link.res"
check "a link stays a link" test -L "$work/link.res"
check "the file a link names gets the lines" test "$(wc -l <"$work/real.res")" = 4
ln -s nowhere.res "$work/dangling.res"
run "${belt[@]}" --count 3 --output "$work/dangling.res" 2>"$work/err"
check "a dangling link exits 1" test $? = 1
check "a dangling link is named" grep -q "dangling.res: .*does not exist" "$work/err"
check "a dangling link creates nothing" test ! -e "$work/nowhere.res" -a -L "$work/dangling.res"

fresh "$work/twice.res"
ln "$work/twice.res" "$work/twice-too.res"
for mode in --append --output; do
    run "${belt[@]}" --count 3 --seed 7 "$mode" "$work/twice.res"
    check "$mode on a hard-linked file updates both names" same "$work/twice.res" "$work/twice-too.res"
    check "$mode on a hard-linked file keeps the link" test "$(stat -c %h "$work/twice.res")" = 2
done
check "the hard-linked file holds the last run's lines" test "$(wc -l <"$work/twice-too.res")" = 3

mkfifo "$work/fifo"
timeout 10 cat "$work/fifo" >"$work/from-fifo" &
reader=$!
run "${belt[@]}" --count 3 --seed 7 --output "$work/fifo"
wait "$reader"
check "lines go through a FIFO" test "$(wc -l <"$work/from-fifo")" = 3
check "a FIFO stays a FIFO" test -p "$work/fifo"
if [ "$(id -u)" -eq 0 ]; then
    mknod "$work/null" c 1 3
    run "${belt[@]}" --count 3 --output "$work/null"
    check "a character device stays a device" test -c "$work/null"
    run "${belt[@]}" --count 3 --append "$work/null"
    check "appending to a device writes into it" test -c "$work/null"
else
    echo "skipped: a character device needs root for mknod"
fi

mkdir "$work/folder"
run "${belt[@]}" --count "$never_ends" --output "$work/folder" 2>"$work/err"
check "a folder is refused before any line" test $? = 1
check "a folder is named" grep -q "folder: is a folder" "$work/err"
check "a folder is left without partial files" test "$(partials)" = 0

# Permissions and owners: the umask for new files, the old mode and owner for replaced ones.
for mask in 022 077 002; do
    (umask "$mask" && run "${belt[@]}" --count 1 --output "$work/new-$mask.res")
    check "umask $mask gives a new file its mode" \
        test "$(mode_of "$work/new-$mask.res")" = "$(printf '%o' $((0666 & ~0$mask)))"
done
for mode in --append --output; do
    fresh "$work/kept.res"
    chmod 640 "$work/kept.res"
    (umask 077 && run "${belt[@]}" --count 1 "$mode" "$work/kept.res")
    check "$mode keeps the mode" test "$(mode_of "$work/kept.res")" = 640
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody:nogroup "$work/kept.res"
        run "${belt[@]}" --count 1 "$mode" "$work/kept.res"
        check "$mode keeps the owner and group" \
            test "$(stat -c %U:%G "$work/kept.res")" = nobody:nogroup
    fi
done
[ "$(id -u)" -eq 0 ] || echo "skipped: keeping another user's ownership needs root"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ "$(id -u)" -eq 0 ] && chmod 755 "$work" && "${as_nobody[@]}" test -x "$cli"; then
    # A user who may write another's file but not give it back to them updates it in place.
    mkdir -m 777 "$work/shared"
    fresh "$work/shared/theirs.res"
    chmod 666 "$work/shared/theirs.res"
    for mode in --append --output; do
        "${as_nobody[@]}" "$cli" "${belt[@]}" --count 2 "$mode" "$work/shared/theirs.res"
        check "$mode by another user keeps the owner" \
            test "$(stat -c %U:%G "$work/shared/theirs.res")" = root:root
    done
    check "another user's update lands" test "$(wc -l <"$work/shared/theirs.res")" = 2
    check "another user leaves no partial files" test "$(partials)" = 0
else
    echo "skipped: updating another user's file needs root and setpriv"
fi
fresh "$work/ro.res"
chmod 444 "$work/ro.res"
for mode in --append --output; do
    run "${belt[@]}" --count 1 "$mode" "$work/ro.res" 2>"$work/err"
    check "$mode to a read-only file exits 1" test $? = 1
    check "$mode to a read-only file says so" grep -q "ro.res: is read-only" "$work/err"
    check "$mode leaves a read-only file" same "$work/ro.res" "$work/orig.res"
done

# Signals: the run ends by the signal, the map is as it was, and no partial file stays.
fresh "$work/big.res"
for signal in HUP INT QUIT USR1 USR2 PIPE ALRM TERM VTALRM XCPU XFSZ BUS SEGV; do
    "$cli" "${belt[@]}" --count "$never_ends" --append "$work/big.res" &
    pid=$!
    await_partial
    check "a running append writes a named partial file" \
        test -n "$(find "$work" -name '.big.res.talvane-partial-??????')"
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    check "SIG$signal ends the run by its signal" test "$status" = $((128 + $(kill -l "$signal")))
    check "SIG$signal leaves the map" same "$work/big.res" "$work/orig.res"
    check "SIG$signal removes the partial file" test "$(partials)" = 0
done
(trap '' HUP && exec "$cli" "${belt[@]}" --count 2000000 --output "$work/hup.res") &
pid=$!
await_partial
kill -s HUP "$pid" 2>/dev/null
wait "$pid"
check "a hangup ignored from the start stays ignored" test $? = 0
check "a run that ignores hangups completes" test "$(wc -l <"$work/hup.res")" = 2000000

# A signal while the files are put in place: a commit once begun is completed, and the run says
# so and ends with 0, so that a retry does not add the lines twice; before it begins, the file
# is as it was and the signal ends the run. The writer's test hook stops the run at the point
# named until the FIFO has been opened and closed; the signal is sent in between.
mkfifo "$work/pause"
signal_at() { # pid signal: once the run waits at its point (guarded against a run that never does)
    timeout 20 bash -c 'exec 3>"$1" && kill -s "$2" "$3"' _ "$work/pause" "$2" "$1"
}
while IFS='|' read -r name linked how point signal; do
    fresh "$work/sig.res"
    rm -f "$work/sig-too.res"
    [ "$linked" = linked ] && ln "$work/sig.res" "$work/sig-too.res"
    echo old >"$work/sig.svg"
    case $how in
    svg) what=picture command=(map "$work/orig.res" --svg "$work/sig.svg") ;;
    *) what=lines command=("${belt[@]}" --count 3 --seed 5 "--$how" "$work/sig.res") ;;
    esac
    TALVANE_TEST_PAUSE="$point:$work/pause" "$cli" "${command[@]}" 2>"$work/err" &
    pid=$!
    signal_at "$pid" "$signal"
    wait "$pid"
    status=$?
    if [ "$point" = commit ]; then
        check "$name: exits 0" test "$status" = 0
        check "$name: names the signal and what the file holds" \
            grep -q "SIG$signal came while it was being put in place.*holds the new $what" "$work/err"
        case $how in
        svg) check "$name: the new picture is in place" xmllint --noout "$work/sig.svg" ;;
        append) check "$name: the lines are added" test "$(wc -l <"$work/sig.res")" = 4 ;;
        output) check "$name: the lines are in place" test "$(wc -l <"$work/sig.res")" = 3 ;;
        esac
    else
        check "$name: ends by the signal" test "$status" = $((128 + $(kill -l "$signal")))
        check "$name: the file is as it was" \
            eval 'same "$work/sig.res" "$work/orig.res" && test "$(cat "$work/sig.svg")" = old'
    fi
    [ "$linked" = linked ] && check "$name: both names hold one file" same "$work/sig.res" "$work/sig-too.res"
    check "$name: no partial files" test "$(find "$work" -name '.sig.*talvane*' | wc -l)" = 0
done <<'TABLE'
TERM before an append's rename|single|append|finish|TERM
TERM during an append's rename|single|append|commit|TERM
INT during a replacing rename|single|output|commit|INT
TERM before an append in place|linked|append|finish|TERM
TERM during an append in place|linked|append|commit|TERM
HUP during a replacement in place|linked|output|commit|HUP
TERM before a map picture's rename|single|svg|finish|TERM
TERM during a map picture's rename|single|svg|commit|TERM
TABLE

(ulimit -f 64 && run "${belt[@]}" --count 10000 --append "$work/big.res") 2>"$work/err"
check "the file-size limit exits 1" test $? = 1
check "the file-size limit is named" grep -q "big.res: .*File too large" "$work/err"
check "the file-size limit leaves the map" same "$work/big.res" "$work/orig.res"
check "the file-size limit removes the partial file" test "$(partials)" = 0

# A hard-linked map is updated in place; a failure there puts it back as it was.
head -c 100000 /dev/zero | tr '\0' x >"$work/linked.res"
ln "$work/linked.res" "$work/linked-too.res"
cp "$work/linked.res" "$work/linked.orig"
(ulimit -f 120 && run "${belt[@]}" --count 500 --append "$work/linked.res") 2>"$work/err"
check "a failed in-place append exits 1" test $? = 1
check "a failed in-place append puts the map back" same "$work/linked.res" "$work/linked.orig"
check "a failed in-place append keeps the link" test "$(stat -c %h "$work/linked.res")" = 2
echo old >"$work/linked.svg"
(ulimit -f 120 && run "${belt[@]}" --count 500 --append "$work/linked.res" \
    --preview "$work/linked.svg") 2>/dev/null
check "a failed in-place append puts the picture back" test "$(cat "$work/linked.svg")" = old
check "a failed in-place append leaves no old copies" test "$(partials)" = 0

# Names that lead to pipes are written straight into.
check "--output /dev/stdout into a pipe" \
    test "$(run "${belt[@]}" --count 3 --output /dev/stdout | wc -l)" = 3
check "--output >(...)" test "$(run "${belt[@]}" --count 3 --output >(cat) | wc -l)" = 3

# A last line ended by a lone CR gets its LF, not a second line end.
printf 'Resources     Asteroid,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?\r' >"$work/cr.res"
run "${belt[@]}" --count 1 --seed 7 --append "$work/cr.res"
check "appending after a lone CR" \
    test "$(head -c 58 "$work/cr.res" | tail -c 2 | od -An -c | tr -d ' ')" = '\r\n'

# Lines are added only to text: a file whose first 4 KiB hold a NUL or are not UTF-8 (a
# character cut off by the 4 KiB edge aside) is refused unless --force is given.
starts_with() { cmp -s -n "$(stat -c %s "$2")" "$1" "$2"; } # file, its expected start
while IFS='|' read -r name xs tail verdict; do
    { head -c "$xs" /dev/zero | tr '\0' x && printf "$tail"; } >"$work/kept.bin"
    cp "$work/kept.bin" "$work/text.res"
    run "${belt[@]}" --count 2 --append "$work/text.res" 2>"$work/err"
    status=$?
    if [ "$verdict" = text ]; then
        check "$name is appended to" test "$status" = 0
        check "$name keeps its bytes" starts_with "$work/text.res" "$work/kept.bin"
        check "$name gets the lines" test "$(tail -c 2 "$work/text.res" | od -An -tx1)" = " 0d 0a"
        continue
    fi
    check "$name is refused with 1" test "$status" = 1
    check "$name is named" grep -q "text.res: does not look like a resource file" "$work/err"
    check "$name is explained" grep -q "not text.*--force adds them anyway" "$work/err"
    check "$name is left as it was" same "$work/text.res" "$work/kept.bin"
    run "${belt[@]}" --count 2 --append "$work/text.res" --force
    check "$name is appended to with --force" test $? = 0
    check "$name keeps its bytes with --force" starts_with "$work/text.res" "$work/kept.bin"
    check "$name gets the lines with --force" test "$(grep -c $'^Resources.*\r$' "$work/text.res")" -ge 2
done <<'TABLE'
a PNG picture|0|\x89PNG\r\n\x1a\n\0\0\0\rIHDR|binary
a NUL in a resource line|0|Resources     Asteroid\0,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?\r\n|binary
Latin-1 text|0|Resources     Asteroid,1,1,1,Sphere,caf\xe9.dist,1,1,2,0,0,0,?\r\n|binary
UTF-16 text|0|\xff\xfeR\0e\0s\0\r\0\n\0|binary
an overlong encoding|0|Resources \xc0\xaf\r\n|binary
a surrogate half|0|Resources \xed\xa0\x80\r\n|binary
a character cut off by the end of the file|0|Resources \xc3|binary
a NUL as the last of the first 4 KiB|4095|\0\r\n|binary
a character cut short inside the first 4 KiB|4093|\xe2\x82x\r\n|binary
UTF-8 text|0|Resources     Asteroid,1,1,1,Sphere,caf\xc3\xa9.dist,1,1,2,0,0,0,?\r\n|text
a byte order mark|0|\xef\xbb\xbfResources     Asteroid,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?\r\n|text
a character cut by the 4 KiB edge|4095|\xc3\xa9\r\n|text
a four-byte character cut by the 4 KiB edge|4094|\xf0\x9f\x98\x80\r\n|text
a NUL past the first 4 KiB|4096|\0\r\n|text
an empty file|0||text
TABLE

# What a run stopped by SIGKILL leaves is pointed out by the next run on that file.
fresh "$work/left.res"
touch "$work/.left.res.talvane-backup-Ab12Cd" "$work/.left.res.talvane-partial-Ef34Gh"
run "${belt[@]}" --count 1 --append "$work/left.res" 2>"$work/err"
check "a leftover backup is pointed out" grep -q "talvane-backup-Ab12Cd" "$work/err"
check "a leftover partial file is pointed out" grep -q "talvane-partial-Ef34Gh" "$work/err"
rm -f "$work"/.left.res.talvane-*

# A run killed midway through an update in place leaves the file perhaps cut off and its old
# content in a backup (adding lines, a note of its old size): the next run refuses the file
# (exit 1) and says how to put it back or drop the leftover; the command it gives puts back the
# old content under every name of the file.
while IFS='|' read -r mode mark leftover restore_lead; do
    for i in 1 2 3; do cat "$work/orig.res"; done >"$work/kill.res"
    ln -f "$work/kill.res" "$work/kill-too.res"
    cp "$work/kill.res" "$work/kill.orig"
    TALVANE_TEST_PAUSE="commit:$work/pause" "$cli" "${belt[@]}" --count 1 "$mode" "$work/kill.res" &
    pid=$!
    signal_at "$pid" KILL
    wait "$pid"
    check "a killed $mode in place leaves a $leftover" \
        test -n "$(find "$work" -name ".kill.res.talvane-$mark-??????")"
    check "a killed $mode in place changed the file" eval '! same "$work/kill.res" "$work/kill.orig"'
    cp "$work/kill.res" "$work/kill.killed"
    run "${belt[@]}" --count 1 --append "$work/kill-too.res" 2>"$work/err"
    check "$mode: a file with a leftover $leftover is refused with 1" test $? = 1
    check "$mode: the refusal says how to put it back" grep -q "$restore_lead.* && rm " "$work/err"
    check "$mode: the refusal says how to drop the $leftover" \
        grep -q "drop the $leftover instead: rm " "$work/err"
    check "$mode: a refused file is left as the killed run left it" \
        same "$work/kill.res" "$work/kill.killed"
    restore=$(sed -n "s/.*$restore_lead//p" "$work/err" | sed 's/ (cp, not mv.*//; s/\. If it holds.*//')
    (cd "$work" && eval "$restore")
    check "$mode: the restore command puts the old content back" same "$work/kill.res" "$work/kill.orig"
    check "$mode: the restore command puts it back under every name" \
        same "$work/kill-too.res" "$work/kill.orig"
    rm -f "$work"/.kill.res.talvane-partial-*
    run "${belt[@]}" --count 1 --append "$work/kill.res"
    check "$mode: once put back, the file is written again" test "$(wc -l <"$work/kill-too.res")" = 4
done <<'TABLE'
--output|backup|backup|To put that back: 
--append|append|note|To cut it back to those: 
TABLE

# An append-only file (chattr +a) is added to as >> would; replacing it is refused as such.
fresh "$work/log.res"
if chattr +a "$work/log.res" 2>/dev/null; then
    cleanups+=("chattr -a '$work/log.res'")
    run "${belt[@]}" --count 2 --append "$work/log.res" 2>"$work/err"
    check "--append to an append-only file exits 0" test $? = 0
    check "--append to an append-only file adds the lines" test "$(wc -l <"$work/log.res")" = 3
    check "--append keeps the file append-only" eval 'lsattr "$work/log.res" | grep -q "^[^ ]*a"'
    run "${belt[@]}" --count 2 --output "$work/log.res" 2>"$work/err"
    check "--output to an append-only file exits 1" test $? = 1
    check "--output to an append-only file says so" grep -q "log.res: is append-only" "$work/err"
    check "--output to an append-only file does not call it read-only" \
        eval '! grep -q "read-only" "$work/err"'
    check "--output leaves an append-only file" test "$(wc -l <"$work/log.res")" = 3
    chattr -a "$work/log.res"
else
    echo "skipped: this file system or user cannot mark a file append-only (chattr +a)"
fi
check "append-only files leave no partial files" test "$(partials)" = 0

# A replaced file keeps its extended attributes and so its ACLs.
if command -v setfattr >/dev/null && command -v setfacl >/dev/null && command -v getfattr >/dev/null; then
    attributes() { getfattr --absolute-names -d -m - "$1" | grep -v '^# file'; }
    for mode in --append --output; do
        fresh "$work/attr.res"
        if setfattr -n user.note -v kept "$work/attr.res" 2>/dev/null &&
            setfacl -m u:nobody:r "$work/attr.res" 2>/dev/null; then
            attributes "$work/attr.res" >"$work/attr.before"
            run "${belt[@]}" --count 1 "$mode" "$work/attr.res"
            check "$mode keeps the user's attributes and the ACL" \
                same <(attributes "$work/attr.res") "$work/attr.before"
        else
            echo "skipped: this file system takes no user attributes or ACLs"
        fi
    done
else
    echo "skipped: keeping attributes and ACLs needs setfattr, getfattr and setfacl (attr, acl)"
fi

# The lines are put in place only once the picture is complete too.
fresh "$work/map.res"
run "${belt[@]}" --count 3 --append "$work/map.res" --preview "$work/no/such/folder/p.svg" 2>/dev/null
check "a picture that cannot be made leaves the map" same "$work/map.res" "$work/orig.res"
run "${belt[@]}" --count 19000 --seed 1 --flat 0 --radius 1 --output "$work/sized.res" \
    --preview "$work/sized.svg"
lines_kib=$(($(stat -c %s "$work/sized.res") / 1024 + 1))
picture_kib=$(($(stat -c %s "$work/sized.svg") / 1024))
if [ "$picture_kib" -gt "$lines_kib" ]; then
    (ulimit -f $(((lines_kib + picture_kib) / 2)) &&
        run "${belt[@]}" --count 19000 --seed 1 --flat 0 --radius 1 --append "$work/map.res" \
            --preview "$work/sized.svg") 2>"$work/err"
    check "a picture too large to write exits 1" test $? = 1
    check "a picture too large to write is named" grep -q "sized.svg" "$work/err"
    check "a picture too large to write leaves the map" same "$work/map.res" "$work/orig.res"
    check "a picture too large to write leaves no partial files" test "$(partials)" = 0
else
    echo "FAIL: the picture is not larger than the lines; the size-limit case needs mending" >&2
    failed=$((failed + 1))
fi

# A full disk, on a small file system of the test's own (root only).
disk="$work/disk"
mkdir "$disk"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$disk" 2>/dev/null; then
    cleanups+=("umount '$disk'")
    kib() { head -c "$(($1 * 1024))" /dev/zero | tr '\0' x; }
    # What is there, hard linked or not, how many lines are added and how.
    while IFS='|' read -r name old_kib linked mode count; do
        kib "$old_kib" >"$disk/m.res"
        cp "$disk/m.res" "$work/m.orig"
        [ "$linked" = linked ] && ln -f "$disk/m.res" "$disk/m-too.res"
        run "${belt[@]}" --count "$count" "$mode" "$disk/m.res" 2>"$work/err"
        check "full disk, $name: exits 1" test $? = 1
        check "full disk, $name: named" grep -q "m.res: .*No space left" "$work/err"
        check "full disk, $name: the map is as it was" same "$disk/m.res" "$work/m.orig"
        check "full disk, $name: no partial files" test "$(find "$disk" -name '*.talvane-*' | wc -l)" = 0
        rm -f "$disk/m.res" "$disk/m-too.res"
    done <<'TABLE'
replacing|100|single|--output|3000
appending by a copy|100|single|--append|1500
appending in place|150|linked|--append|1200
replacing in place|10|linked|--output|1750
TABLE
else
    echo "skipped: a full disk needs root to mount a small file system"
fi

# Values that mean nothing are refused with 2 and write nothing.
while IFS='|' read -r name options mention; do
    read -ra args <<<"$options"
    run "${belt[@]}" --count 1 "${args[@]}" >"$work/out" 2>"$work/err"
    check "$name exits 2" test $? = 2
    check "$name names $mention" grep -q -- "$mention" "$work/err"
    check "$name writes no lines" test ! -s "$work/out"
done <<'TABLE'
an empty seed|--seed=|--seed
a negative seed|--seed -1|--seed
a seed above 2^64 - 1|--seed 18446744073709551616|--seed
a fractional seed|--seed 1.5|--seed
a seed with a sign|--seed +3|--seed
an empty output|--output=|--output
an empty append|--append=|--append
an empty preview|--preview=|--preview
an option as the distribution|--distribution --count|--distribution
an option as the rate|--rate --seed|--rate
a --force without --append|--force --output /dev/null|--force needs --append
TABLE
check "the largest seed is taken" test "$(run "${belt[@]}" --count 2 --seed 18446744073709551615 | wc -l)" = 2
check "seed 0 is taken" test "$(run "${belt[@]}" --count 2 --seed 0 | wc -l)" = 2
run "${belt[@]}" --count "$never_ends" >/dev/full 2>"$work/err"
check "a full standard output stops the run with 1" test $? = 1
check "a full standard output is named" grep -q "standard output: .*No space left" "$work/err"
run "${belt[@]}" --count "$never_ends" >&- 2>"$work/err"
check "a closed standard output stops the run with 1" test $? = 1
check "a closed standard output is named" grep -q "standard output" "$work/err"
run "${belt[@]}" --count 1 --output "$work/fd.res" >&-
check "a closed standard output does not take the file's lines" test "$(wc -l <"$work/fd.res")" = 1

# A preview of a huge run stays small: cells instead of one dot per sphere.
run "${belt[@]}" --count 300000 --preview "$work/huge.svg" >/dev/null
check "a huge preview is well-formed" xmllint --noout "$work/huge.svg"
check "a huge preview draws cells" \
    test "$(xmllint --xpath 'count(//*[local-name()="g"][@class="top asteroid cells"]/*)' "$work/huge.svg")" -gt 100
check "a huge preview stays below 2 MB" test "$(stat -c %s "$work/huge.svg")" -lt 2000000

check "no partial files are left anywhere" test "$(partials)" = 0
finish
