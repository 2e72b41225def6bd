# 64-bit Windows programs from the same sources: run under 64-bit Wine on machines whose
# kernel refuses 32-bit programs, so the Windows code is tested everywhere.
set(VELLARO_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
