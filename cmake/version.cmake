# The version is set once, by project(); everything else takes it from here: the code and
# the Windows resources through vellaro_version.h, the scripts through version.txt in the
# build folder, the manual pages, the package and the zip's notes as they are made.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/vellaro_version.h @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/version.txt CONTENT "@PROJECT_VERSION@\n" @ONLY)
add_library(vellaro_version INTERFACE)
target_include_directories(vellaro_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The package's changelog and the software centre's release list are histories, written by
# hand for each release: their newest entry must be this version.
function(vellaro_check_release file pattern)
  file(STRINGS ${file} entries REGEX "${pattern}")
  list(GET entries 0 newest)
  string(REGEX REPLACE ".*${pattern}.*" "\\1" newest_version "${newest}")
  if(NOT newest_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file}: its newest release is ${newest_version}, not "
                        "${PROJECT_VERSION} (project() in CMakeLists.txt): add an entry for it")
  endif()
endfunction()
vellaro_check_release(${PROJECT_SOURCE_DIR}/data/debian/changelog "^vellaro \\(([^)]*)\\)")
vellaro_check_release(${PROJECT_SOURCE_DIR}/data/it.vellaro.Vellaro.metainfo.xml
                      "<release version=\"([^\"]*)\"")
