# Run by the web build after the engine is linked (cmake -P): copies
# ENGINE.js and ENGINE.wasm into SITE as korvex-engine-HASH.js and .wasm,
# removes the copies of earlier builds, and writes each of NAMED_FILES from
# SOURCE into SITE with @KORVEX_ENGINE@ (the engine's name without its
# extension), @KORVEX_BUILD@ (the hash of the engine and every page file) and
# @KORVEX_PAGE_FILES@ (the site's files, quoted for JavaScript) filled in;
# touches STAMP.
file(SHA256 ${ENGINE}.js js_hash)
file(SHA256 ${ENGINE}.wasm wasm_hash)
string(SHA256 engine_hash "${js_hash}${wasm_hash}")
string(SUBSTRING ${engine_hash} 0 16 engine_hash)
set(KORVEX_ENGINE korvex-engine-${engine_hash})

file(GLOB earlier ${SITE}/korvex-engine-*.js ${SITE}/korvex-engine-*.wasm)
foreach(file IN LISTS earlier)
    get_filename_component(name ${file} NAME)
    if(NOT name MATCHES "^${KORVEX_ENGINE}\\.")
        file(REMOVE ${file})
    endif()
endforeach()
foreach(extension js wasm)
    file(COPY_FILE ${ENGINE}.${extension} ${SITE}/${KORVEX_ENGINE}.${extension} ONLY_IF_DIFFERENT)
endforeach()

set(build_hash ${engine_hash})
set(quoted "")
foreach(file IN LISTS PAGE_FILES NAMED_FILES)
    file(SHA256 ${SOURCE}/${file} file_hash)
    string(SHA256 build_hash "${build_hash}${file_hash}")
    if(NOT file STREQUAL "sw.js")
        list(APPEND quoted "'${file}'")
    endif()
endforeach()
list(APPEND quoted "'${KORVEX_ENGINE}.js'" "'${KORVEX_ENGINE}.wasm'")
string(SUBSTRING ${build_hash} 0 16 KORVEX_BUILD)
list(JOIN quoted ", " KORVEX_PAGE_FILES)

foreach(file IN LISTS NAMED_FILES)
    configure_file(${SOURCE}/${file} ${SITE}/${file} @ONLY)
endforeach()
file(TOUCH ${STAMP})
