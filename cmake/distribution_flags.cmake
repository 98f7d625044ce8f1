# The distribution's build flags, as Debian builds its packages: asked of
# dpkg-buildflags when configuring, with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all), and added to every target, so
# that the programs the package holds are hardened as lintian and
# hardening-check expect: fortified functions (-D_FORTIFY_SOURCE=2), the
# stack protector, format checks, read-only relocations bound at load
# (-z relro -z now) and position-independent executables (the compiler's
# default here). The optimisation and debug flags stay the build type's,
# and dpkg's map of the folder it runs in gives way to the top-level
# CMakeLists.txt's maps of the source and build folders; -Wdate-time
# (dpkg's) keeps __DATE__ and __TIME__ out.
#
# Included by the top-level CMakeLists.txt on Linux when
# TESSALINE_DISTRIBUTION_FLAGS is on; without dpkg-buildflags it says so
# and adds nothing.
find_program(TESSALINE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TESSALINE_DPKG_BUILDFLAGS)
    message(STATUS "No dpkg-buildflags: built without the distribution's hardening flags")
    return()
endif()

# TessalineDistributionFlags(KIND VAR): dpkg-buildflags --get KIND as a
# list, without the optimisation, debug and file name map flags.
function(TessalineDistributionFlags kind var)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TESSALINE_DPKG_BUILDFLAGS} --get ${kind}
        RESULT_VARIABLE failed OUTPUT_VARIABLE flags ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${errors}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g[0-9]*|O[0-9sgz]?|f[a-z]*-prefix-map=.*)$")
    set(${var} "${flags}" PARENT_SCOPE)
endfunction()

TessalineDistributionFlags(CPPFLAGS TessalineCppFlags)
TessalineDistributionFlags(CFLAGS TessalineCFlags)
TessalineDistributionFlags(CXXFLAGS TessalineCxxFlags)
TessalineDistributionFlags(LDFLAGS TessalineLdFlags)
# The fortified functions need the optimiser: a Debug build (-O0) goes
# without them rather than warn in every file.
set(TessalineFortify ${TessalineCppFlags})
list(FILTER TessalineFortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(FILTER TessalineCppFlags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${TessalineCppFlags}>"
    "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:${TessalineFortify}>"
    "$<$<COMPILE_LANGUAGE:C>:${TessalineCFlags}>" "$<$<COMPILE_LANGUAGE:CXX>:${TessalineCxxFlags}>")
add_link_options(${TessalineLdFlags})
string(JOIN " " shown ${TessalineCppFlags} ${TessalineFortify} ${TessalineCxxFlags}
    ${TessalineLdFlags})
message(STATUS "The distribution's flags: ${shown}")
