# Writes the movies that the end-to-end tests of Korvex.exe take apart, each
# with what it holds beside it: NAME.mov and NAME.expect/ (1.jpg, 2.jpg, ...
# and sound.raw). They come from korvex-make-movie of the native build, whose
# frames are encoded with libjpeg, which the Windows build does not have.
#
#   cmake -D MAKE_MOVIE=PROGRAM -D FOLDER=DIR -P MakeTestMovies.cmake

if(NOT EXISTS "${MAKE_MOVIE}")
    message(FATAL_ERROR "${MAKE_MOVIE} is missing: build the native tree first (make build)")
endif()

# NAME, then korvex-make-movie's options, separated by "|". The movies differ
# in frame count, size and sound rate, so that one taken for another shows in
# the outputs. The long one keeps a run going long enough to be watched and
# interrupted.
set(movies
    "clip|--frames|4"
    "take|--frames|3|--size|80x60|--rate|11025"
    "brief|--frames|2|--size|32x32|--rate|22050|--moov-first"
    "long|--frames|1500"
)

file(REMOVE_RECURSE "${FOLDER}")
foreach(movie IN LISTS movies)
    string(REPLACE "|" ";" arguments "${movie}")
    list(POP_FRONT arguments name)
    file(MAKE_DIRECTORY "${FOLDER}/${name}.expect")
    execute_process(
        COMMAND "${MAKE_MOVIE}" ${arguments} --expect "${FOLDER}/${name}.expect"
                "${FOLDER}/${name}.mov"
        RESULT_VARIABLE result
        OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "korvex-make-movie failed for ${name}: ${result}")
    endif()
endforeach()
