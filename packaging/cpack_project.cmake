# Read by cpack when it makes the Debian package (CPACK_PROJECT_CONFIG_FILE,
# set in packaging/debian.cmake): every time the package holds, its files'
# and its archives' own, is the source's time (cmake/source_date_epoch.cmake:
# the commit's), given to cpack and packaging/deb_staging.cmake as
# SOURCE_DATE_EPOCH. So two builds of one commit, in other folders at other
# times, make the same bytes.
set(TESSALINE_SOURCE_DIR "${CPACK_TESSALINE_SOURCE_DIR}")
include("${CPACK_TESSALINE_SOURCE_DIR}/cmake/source_date_epoch.cmake")
set(ENV{SOURCE_DATE_EPOCH} "${TessalineSourceDateEpoch}")
