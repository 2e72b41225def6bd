# 32-bit Windows programs: the platform the program is shipped for.
set(VELLARO_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# SSE2 arithmetic keeps doubles from being rounded through x87 extended precision, so the
# bars come out byte for byte as on other systems.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
