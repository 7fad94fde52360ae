# Embedded resources (fonts, factory layouts, images) as one binary-data library.
# Files are collected from resources/ and from the build cache that the set-up script fills
# (fonts are fetched, not committed).
set(HARMOLUX_FONT_CACHE "${CMAKE_CURRENT_SOURCE_DIR}/.cache/fonts" CACHE PATH "Fetched font files")

file(GLOB HARMOLUX_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.xml
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png
    ${HARMOLUX_FONT_CACHE}/*.ttf
    ${HARMOLUX_FONT_CACHE}/*.otf)

if(NOT HARMOLUX_RESOURCE_FILES)
    # juce_add_binary_data needs at least one file.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty-resource.txt "")
    set(HARMOLUX_RESOURCE_FILES ${CMAKE_CURRENT_BINARY_DIR}/empty-resource.txt)
endif()

juce_add_binary_data(harmolux_resources
    HEADER_NAME HarmoluxBinaryData.h
    NAMESPACE HarmoluxBinaryData
    SOURCES ${HARMOLUX_RESOURCE_FILES})
