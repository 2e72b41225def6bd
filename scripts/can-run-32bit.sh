#!/usr/bin/env bash
# Tells whether this machine can run 32-bit x86 programs, by trying one: a 96-byte static
# i386 program that only exits with status 42. Some kernels refuse every 32-bit program
# ("Exec format error"), whatever their name or version says.
# Exits 0 when it can; otherwise prints why not and exits 1.
# WIN32_RUN=no answers "no" without trying, so that the path without 32-bit programs can
# be tried on any machine.
set -uo pipefail

if [[ "${WIN32_RUN:-}" == no ]]; then
    echo "WIN32_RUN=no was given"
    exit 1
fi

# Made beside the project, which must allow running programs anyway (a /tmp mounted
# noexec would make the answer wrong).
probe=$(mktemp "$(dirname "$0")/../.i386-probe.XXXXXX")
trap 'rm -f "$probe"' EXIT
# ELF header, one loadable segment at 0x08048000, then: mov eax,1; mov ebx,42; int 0x80.
printf '\x7fELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0\x01\0\0\0\x54\x80\x04\x08'\
'\x34\0\0\0\0\0\0\0\0\0\0\0\x34\0\x20\0\x01\0\0\0\0\0\0\0'\
'\x01\0\0\0\0\0\0\0\0\x80\x04\x08\0\x80\x04\x08\x60\0\0\0\x60\0\0\0\x05\0\0\0\0\x10\0\0'\
'\xb8\x01\0\0\0\xbb\x2a\0\0\0\xcd\x80' >"$probe"
chmod +x "$probe"

error=$("$probe" 2>&1)
status=$?
[[ $status -eq 42 ]] && exit 0
echo "the kernel does not run 32-bit programs (a tiny i386 program gave status $status${error:+: ${error##*: }})"
exit 1
