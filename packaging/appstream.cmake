# The show's AppStream entry, which software centres (GNOME Software, KDE
# Discover) and distributions' catalogues list: packaging/metainfo.xml.in
# made into share/metainfo/ID.metainfo.xml, ID the show's reverse-DNS name.
# Included by the top-level CMakeLists.txt on Linux.
#
# What must stay true:
# - packaging/changelog is the one record of releases: its entries give the
#   metainfo's <release> elements (version and date, newest first), and its
#   newest entry is project(Tessaline VERSION ...)'s, or configuring stops.
# - The launchable is the desktop entry shell/ installs, tessaline.desktop.
include(GNUInstallDirs)

set(TessalineAppId org.example.tessaline)

# TessalineReadReleases(CHANGELOG VERSIONS_VAR DATES_VAR): each entry's
# version ("tessaline (1.0.0) unstable; ...") and the date of its trailer
# line (" -- Name <mail>  Fri, 11 Dec 2026 00:00:00 +0000") as YYYY-MM-DD,
# newest first.
function(TessalineReadReleases changelog versionsVar datesVar)
    file(STRINGS "${changelog}" lines REGEX "^(tessaline \\(| -- )")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(versions)
    set(dates)
    foreach(line IN LISTS lines)
        if(line MATCHES "^tessaline \\(([^)]+)\\)")
            list(APPEND versions "${CMAKE_MATCH_1}")
        elseif(line MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
            set(day "${CMAKE_MATCH_1}")
            set(year "${CMAKE_MATCH_3}")
            list(FIND months "${CMAKE_MATCH_2}" month)
            if(month LESS 0)
                message(FATAL_ERROR "${changelog}: no month in \"${line}\"")
            endif()
            math(EXPR month "${month} + 1")
            if(month LESS 10)
                set(month "0${month}")
            endif()
            if(day LESS 10)
                set(day "0${day}")
            endif()
            list(APPEND dates "${year}-${month}-${day}")
        else()
            message(FATAL_ERROR "${changelog}: no date in \"${line}\"")
        endif()
    endforeach()
    list(LENGTH versions versionCount)
    list(LENGTH dates dateCount)
    if(versionCount EQUAL 0 OR NOT versionCount EQUAL dateCount)
        message(FATAL_ERROR "${changelog}: ${versionCount} entries but ${dateCount} dated trailers")
    endif()
    set(${versionsVar} "${versions}" PARENT_SCOPE)
    set(${datesVar} "${dates}" PARENT_SCOPE)
endfunction()

TessalineReadReleases("${CMAKE_CURRENT_LIST_DIR}/changelog" TessalineReleaseVersions
    TessalineReleaseDates)
list(GET TessalineReleaseVersions 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is ${newest}, the project is "
        "${PROJECT_VERSION}: add an entry for it")
endif()
set(TessalineReleases "")
foreach(version date IN ZIP_LISTS TessalineReleaseVersions TessalineReleaseDates)
    string(APPEND TessalineReleases
        "    <release version=\"${version}\" date=\"${date}\" type=\"stable\"/>\n")
endforeach()
string(REGEX REPLACE "\n$" "" TessalineReleases "${TessalineReleases}")

set(TessalineMetainfo "${PROJECT_BINARY_DIR}/${TessalineAppId}.metainfo.xml")
configure_file("${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in" "${TessalineMetainfo}" @ONLY)
install(FILES "${TessalineMetainfo}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
