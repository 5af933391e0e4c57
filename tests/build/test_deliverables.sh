#!/usr/bin/env bash
# Checks the delivered program and object modules of a finished build: the objects exist,
# the two library modules are shared-library code, korvel links its own executable-code
# builds of the library modules, main.o is the main module that korvel links, and
# installing gives all four. Needs KORVEL_BUILD (a build tree made with Ninja).
set -u

B=$(realpath "${KORVEL_BUILD:?KORVEL_BUILD must name the build tree}")
OBJ=$B/objects
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Prints "ok: $2" when no check failed since the count $1 was taken.
ok_since() { [ "$failures" -eq "$1" ] && echo "ok: $2"; }

ninja_bin=$(sed -n 's/^CMAKE_MAKE_PROGRAM:FILEPATH=//p' "$B/CMakeCache.txt")
[ -n "$ninja_bin" ] || ninja_bin=ninja

# The last command that builds `target`: its link, archive or join step.
last_command() { "$ninja_bin" -C "$B" -t commands "${1#"$B"/}" | tail -n 1; }

# The .o and .a files a command reads (not its -o output), as absolute paths.
inputs_of() {
    local word skip=0
    for word in $1; do
        if [ "$skip" -eq 1 ]; then
            skip=0
            continue
        fi
        case "$word" in
        -o) skip=1 ;;
        *.o | *.a) (cd "$B" && realpath -m "$word") ;;
        esac
    done | sort -u
}

# The objects a command reads, those inside the project's archives included.
objects_of() {
    local input
    for input in $(inputs_of "$1"); do
        case "$input" in
        "$B"/*.a) inputs_of "$(last_command "$input")" | grep '\.o$' ;;
        *.o) echo "$input" ;;
        esac
    done | sort -u
}

# The compile command recorded for the object file $1 (an absolute path), on one line.
compile_command_of() {
    python3 - "$B/compile_commands.json" "$1" <<'EOF'
import json, os, shlex, sys
db, target = sys.argv[1], os.path.normpath(sys.argv[2])
for e in json.load(open(db)):
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    out = args[args.index("-o") + 1] if "-o" in args else e.get("output", "")
    if os.path.normpath(os.path.join(e["directory"], out)) == target:
        print(" ".join(args))
        break
EOF
}

# Relocations that shared-library code cannot carry. Debug information is left out: its
# 32-bit section offsets are resolved when linking and never loaded.
absolute_relocations() {
    local stripped
    stripped=$(mktemp)
    objcopy --strip-debug "$1" "$stripped"
    readelf -r -W "$stripped" | awk '$3 ~ /^R_X86_64_(32|32S|16|8)$/ { print $3 " " $5 }'
    rm -f "$stripped"
}

# 1. The three objects exist and are relocatable objects.
for m in main Bindset cursor; do
    if [ ! -f "$OBJ/$m.o" ]; then
        fail "$OBJ/$m.o was not built"
    elif [[ "$(readelf -h "$OBJ/$m.o")" != *"REL (Relocatable file)"* ]]; then
        fail "$m.o is not a relocatable object"
    else
        echo "ok: $m.o is built"
    fi
done

# 2. Bindset.o and cursor.o are shared-library code and hold their modules.
for m in Bindset cursor; do
    [ -f "$OBJ/$m.o" ] || continue
    before=$failures
    bad=$(absolute_relocations "$OBJ/$m.o")
    [ -z "$bad" ] || fail "$m.o has absolute relocations: $(echo "$bad" | head -n 3 | tr '\n' ';')"
    parts=$(objects_of "$(last_command "$OBJ/$m.o")")
    [ -n "$parts" ] || fail "no objects found that make $m.o"
    for o in $parts; do
        flags=$(compile_command_of "$o")
        [[ " $flags " == *" -fPIC "* ]] || fail "$o (in $m.o) is not compiled with -fPIC"
    done
    ok_since "$before" "$m.o is shared-library code"
done
[[ "$(nm -C "$OBJ/cursor.o" 2>/dev/null)" == *" T korvel::cursor::moveLeft("* ]] ||
    fail "cursor.o does not define the cursor's motions"
[[ "$(nm -C "$OBJ/Bindset.o" 2>/dev/null)" == *" T korvel::"* ]] ||
    fail "Bindset.o defines no function of the key-binding module"

# 3. korvel links its own builds, compiled as executable code, and is itself a PIE.
before=$failures
link=$(last_command app/korvel)
korvel_objects=$(objects_of "$link")
# Every function the key-binding module defines is in the program, used or not.
korvel_symbols=$(nm --defined-only "$B/app/korvel" | awk '$2 == "T" { print $3 }' | sort -u)
for o in $(objects_of "$(last_command src/libkorvel_bindset.a)"); do
    missing=$(nm --defined-only "$o" | awk '$2 == "T" { print $3 }' | sort -u |
        comm -23 - <(echo "$korvel_symbols"))
    [ -z "$missing" ] || fail "korvel lacks the key-binding functions of $o: $(echo "$missing" | c++filt | head -n 3 | tr '\n' ';')"
done
for f in modToString keyToString eventToString; do
    nm -C "$B/app/korvel" | grep -q " T korvel::$f" || fail "korvel does not contain $f"
done
for o in $korvel_objects; do
    case "$o" in
    "$OBJ"/* | *_pic.dir/*) fail "korvel links a delivered object: $o" ;;
    "$B"/*)
        flags=$(compile_command_of "$o")
        if [ -z "$flags" ]; then
            fail "no compile command for korvel's $o"
        elif [[ " $flags " == *" -fPIC "* || " $flags " != *" -fPIE "* ]]; then
            fail "korvel's $o is not compiled as executable code: $flags"
        fi
        ;;
    esac
done
[[ "$(readelf -h "$B/app/korvel" 2>&1)" == *"DYN (Position-Independent Executable file)"* ]] ||
    fail "korvel is not a position-independent executable"
[[ "$(readelf -d "$B/app/korvel" 2>&1)" != *TEXTREL* ]] || fail "korvel has text relocations"
ok_since "$before" "korvel links -fPIE builds of the library modules and is a PIE"

# 4. main.o is the main module linked into korvel, with the program's entry point.
if [ -f "$OBJ/main.o" ]; then
    before=$failures
    main_objects=$(objects_of "$(last_command "$OBJ/main.o")")
    own=$(inputs_of "$link" | grep '\.o$' | grep -v '/korvel_bindset\.dir/')
    [ -n "$main_objects" ] && [ "$main_objects" == "$own" ] ||
        fail "main.o is not made of the main-module objects that korvel links"
    grep -qx '[0-9a-f]* T main' <(nm "$OBJ/main.o") || fail "main.o does not define main"
    ok_since "$before" "main.o is korvel's main module and defines main"
fi

# 5. Installing gives the program and the three objects.
before=$failures
prefix=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$prefix" "$log"' EXIT
cmake --install "$B" --prefix "$prefix" >"$log" 2>&1 || fail "cmake --install: $(tail -n 3 "$log")"
bindir=$(sed -n 's/^CMAKE_INSTALL_BINDIR:PATH=//p' "$B/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$B/CMakeCache.txt")
[ -n "$bindir" ] && [ -n "$libdir" ] || fail "the install directories are not the GNU ones"
[ -x "$prefix/$bindir/korvel" ] || fail "$bindir/korvel is not installed"
for m in main Bindset cursor; do
    cmp -s "$prefix/$libdir/korvel/$m.o" "$OBJ/$m.o" || fail "$libdir/korvel/$m.o is not installed"
done
ok_since "$before" "installs $bindir/korvel and $libdir/korvel/{main,Bindset,cursor}.o"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
