#!/usr/bin/env bash
# The command line, the window and the browser page see the engine through its headers in
# conversion/include/vellaro/ alone; the rest of conversion/ is the engine's own.
# Usage: engine_interface_test.sh SOURCE_ROOT
set -uo pipefail
root=$1
if found=$(grep -rn '#include "conversion/' "$root/cli" "$root/ui" "$root/web/engine"); then
    echo "FAILED: these include the engine's insides instead of vellaro/ headers:"
    echo "$found"
    exit 1
fi
echo "cli/, ui/ and web/engine/ include only the engine's interface"
