#!/bin/sh
# The layer calls the host only through platform/base/hostcall.*: lists every call of a
# host service (files, directories, paths, pipes, processes, polls, descriptor flags, the
# terminal's modes and size, and the C library's streams) made anywhere else under
# SOURCE/platform, and fails when there is one.  Comments and literals do not count, nor
# member calls or calls of the layer's own functions.  Signals, clocks, time conversion,
# the environment and the process's limits are no services a run can find failing and
# are not looked for.
#   hostcalls.sh SOURCE [FILE...]     FILEs (below SOURCE) are not looked at
set -eu
source=$1
shift
calls='open|openat|openat2|creat|close|read|pread|readv|write|pwrite|writev|lseek|fsync|fdatasync'
calls="$calls|fallocate|ftruncate|truncate|stat|lstat|fstat|fstatat|statx|statfs|fstatfs|access"
calls="$calls|faccessat|realpath|getcwd|readlink|readlinkat|opendir|fdopendir|readdir|closedir"
calls="$calls|getdents64|syscall|chdir|fchdir|mkdir|mkdirat|unlink|unlinkat|rename|renameat|dup"
calls="$calls|dup2|dup3|fcntl|pipe|pipe2|poll|ppoll|select|posix_spawn|posix_spawnp|waitpid"
calls="$calls|wait|fork|execve|execvp|kill|tcgetattr|tcsetattr|tcflush|tcdrain|ioctl|isatty"
calls="$calls|ttyname|fopen|fdopen|freopen|fclose|fread|fwrite|fputs|fputc|fprintf|fflush|fgets"
calls="$calls|puts|printf|ifstream|ofstream|fstream"
# Strings and characters become empty, comments go; then a name of the list, unqualified,
# global (::name) or std::name, followed by an opening parenthesis.
found=$(cd "$source" && find platform -name '*.cpp' -o -name '*.h' | sort |
    grep -v -x -e platform/base/hostcall.cpp -e platform/base/internal/hostcall.h |
    while read -r file; do
        for skip in "$@"; do [ "$file" = "$skip" ] && continue 2; done
        sed -e 's/"\([^"\\]\|\\.\)*"/""/g' -e "s/'\([^'\\\\]\|\\\\.\)'/''/g" -e 's#//.*##' "$file" |
            grep -n -E "(^|[^A-Za-z0-9_.>:])((std)?::)?($calls)[[:space:]]*[({]" |
            sed "s#^#$file:#" || true
    done)
if [ -n "$found" ]; then
    printf '%s\n' "$found"
    echo "$(printf '%s\n' "$found" | wc -l) raw host calls outside platform/base/hostcall.*"
    exit 1
fi
echo "no raw host calls outside platform/base/hostcall.*"
