# Embedded resources (fonts, factory layouts, images) as one binary-data library.
# Files are collected from resources/ and from the build cache that the set-up script fills
# (fonts are fetched, not committed).
set(HARMOLUX_FONT_CACHE "${CMAKE_CURRENT_SOURCE_DIR}/.cache/fonts" CACHE PATH "Fetched font files")

# A program built without its fonts would draw all its text in the fallback face: stop here instead.
# The fetch script names the faces it provides, so the list is kept in one place.
set(HARMOLUX_FONT_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/scripts/fetch-fonts.sh")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HARMOLUX_FONT_SCRIPT}")
execute_process(COMMAND bash "${HARMOLUX_FONT_SCRIPT}" --list
    OUTPUT_VARIABLE HARMOLUX_FONT_FACES
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" HARMOLUX_FONT_FACES "${HARMOLUX_FONT_FACES}")

set(HARMOLUX_MISSING_FONTS)
foreach(face IN LISTS HARMOLUX_FONT_FACES)
    if(NOT EXISTS "${HARMOLUX_FONT_CACHE}/${face}")
        list(APPEND HARMOLUX_MISSING_FONTS "${face}")
    endif()
endforeach()

if(HARMOLUX_MISSING_FONTS)
    list(JOIN HARMOLUX_MISSING_FONTS ", " HARMOLUX_MISSING_FONTS)
    message(FATAL_ERROR "The embedded fonts are missing from ${HARMOLUX_FONT_CACHE} (${HARMOLUX_MISSING_FONTS}). "
        "Run scripts/fetch-fonts.sh (or scripts/setup.sh, which also installs the build tools) and configure again.")
endif()

file(GLOB HARMOLUX_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.xml
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png
    ${HARMOLUX_FONT_CACHE}/*.ttf
    ${HARMOLUX_FONT_CACHE}/*.otf)

juce_add_binary_data(harmolux_resources
    HEADER_NAME HarmoluxBinaryData.h
    NAMESPACE HarmoluxBinaryData
    SOURCES ${HARMOLUX_RESOURCE_FILES})
