#!/bin/sh
# The compiler launcher where the machine has ccache:
#   compiler-cache.sh <ccache> <source tree> <compiler> <arguments...>
#
# Paths are hashed relative to the source tree, so that clones and worktrees
# in other folders share the cache's entries.
#
# GCC does not write a precompiled header byte for byte the same twice: the
# layout of its memory, which the file is a copy of, moves with the address
# space's random placement, the length of the folder's path and the
# environment. Hashed as it is, a header precompiled anew (two trees building
# it at once, or one whose entry was dropped) would make every file compiled
# with it miss. So beside each precompiled header <name>.gch this writes
# <name>.gch.sum, a checksum of what the header was made of (the compiler's
# arguments, the source tree's path left out, and the content of each file it
# read), which ccache hashes in its place.
#
# ccache keeps its check that no file the compiler read changed while it ran:
# a header edited during a build (a checkout or a merge under a running
# build) would otherwise store an object of the old header under the new
# header's hash, served from then on to every tree holding the new one.
ccache=$1 base=$2
shift 2
CCACHE_BASEDIR=$base
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS=pch_defines,time_macros
CCACHE_PCH_EXTSUM=1
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS CCACHE_PCH_EXTSUM

out= deps= prev=
for arg do
    case $prev in
        -o) out=$arg ;;
        -MF) deps=$arg ;;
    esac
    prev=$arg
done
case $out in
    *.gch) ;;
    *) exec "$ccache" "$@" ;;
esac

# A header that failed, or was stopped, leaves no checksum: the files then
# hash the header itself.
rm -f "$out.sum"
"$ccache" "$@" || exit
[ -n "$deps" ] && [ -f "$deps" ] || exit 0
{
    printf '%s\n' "$@" | awk -v base="$base" '{
        while ((i = index($0, base)) > 0) $0 = substr($0, 1, i - 1) "<>" substr($0, i + length(base))
        print
    }'
    # The content of each file the header read, in the order read: the
    # names after the depfile's target, a blank escaped inside a name.
    awk '{
        gsub(/\\ /, "\001")
        sub(/\\$/, "")
        for (i = 1; i <= NF; i++) {
            if (!named) { named = $i ~ /:$/; continue }
            gsub("\001", " ", $i)
            print $i
        }
    }' "$deps" | tr '\n' '\0' | xargs -0 sha256sum | cut -c1-64
} | sha256sum >"$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
