# The test program's own copy of the shared code. Tests pump the message loop by hand
# (MessageManager::runDispatchLoopUntil), which JUCE only compiles with JUCE_MODAL_LOOPS_PERMITTED;
# the shipped program and plug-in leave modal loops off. The flag changes JUCE's own classes, so
# JUCE and our sources are built a second time with it, from the same settings as the plug-in's
# shared code, and the test program links this copy instead of that one.
# Included from the top folder once Harmolux is fully set up, so that the copy misses no setting
# and our sources keep their warning flags (source properties belong to the folder).

add_library(HarmoluxTestCode STATIC)

foreach(property
        SOURCES
        INCLUDE_DIRECTORIES
        COMPILE_DEFINITIONS
        COMPILE_OPTIONS
        LINK_LIBRARIES
        INTERFACE_INCLUDE_DIRECTORIES
        INTERFACE_COMPILE_DEFINITIONS
        INTERFACE_LINK_LIBRARIES
        CXX_VISIBILITY_PRESET
        VISIBILITY_INLINES_HIDDEN)
    get_target_property(harmolux_value Harmolux ${property})
    if(harmolux_value)
        set_property(TARGET HarmoluxTestCode PROPERTY ${property} "${harmolux_value}")
    endif()
endforeach()

target_compile_definitions(HarmoluxTestCode PUBLIC JUCE_MODAL_LOOPS_PERMITTED=1)
