# Debian's build flags for what goes into the .deb (the deb preset): the
# flags dpkg-buildflags gives with every hardening feature on (fortified
# functions, the strong stack protector, read-only relocations bound at start,
# position-independent code, no build path in the binary). They come on top of
# the build type's own, so the optimisation stays what the benchmarks measure.
find_program(KORVEX_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source folder: its path is what -ffile-prefix-map takes out.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${KORVEX_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE korvex_debian_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${korvex_debian_CPPFLAGS} ${korvex_debian_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${korvex_debian_LDFLAGS}")
