# Corrects the Turtle files that JUCE's juce_lv2_helper writes into the LV2 bundle, so that the LV2
# validator (lv2_validate) accepts them, all but one kind of error kept on purpose (see dsp.ttl
# below). Hosts load the same plug-in as before: its URI, class, author, ports, parameters, presets
# and state are untouched; only misplaced or missing metadata changes.
#
# Runs as a post-build step of the LV2 target, after the framework's own step, because the helper
# rewrites every file on each link. It accepts files it already corrected (running it twice changes
# nothing) and refuses files in a form it does not know: a framework whose generator changed must
# be looked at, not shipped half-corrected. On refusal it deletes the module, so that the next build
# links again and rewrites the files rather than leaving this bundle as it is.
#
#   cmake -DBUNDLE=<bundle folder> -DMODULE=<the bundle's .so> -DPLUGIN_URI=<uri> -P fix-lv2-turtle.cmake
cmake_minimum_required(VERSION 3.22)

foreach(var BUNDLE MODULE PLUGIN_URI)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "fix-lv2-turtle.cmake: ${var} is not set")
    endif()
endforeach()

function(refuse why)
    file(REMOVE "${MODULE}")
    message(FATAL_ERROR "LV2 bundle ${BUNDLE}: ${why}\n"
                        "The framework's Turtle output is not the one cmake/fix-lv2-turtle.cmake knows: "
                        "check the generated files against lv2_validate and update the script.")
endfunction()

# Replaces `generated` by `corrected` in the text held by `text_var`; text already holding
# `corrected` is left alone. With REGEX <pattern>, `generated` and `corrected` are a regular
# expression and its replacement, and <pattern> matches the corrected text.
function(correct text_var what generated corrected)
    cmake_parse_arguments(PARSE_ARGV 4 arg "" "REGEX" "")
    set(text "${${text_var}}")
    if(arg_REGEX)
        if(text MATCHES "${generated}")
            string(REGEX REPLACE "${generated}" "${corrected}" text "${text}")
        elseif(NOT text MATCHES "${arg_REGEX}")
            refuse("${what}: neither the generated nor the corrected form is there")
        endif()
    else()
        string(FIND "${text}" "${generated}" at)
        if(at GREATER_EQUAL 0)
            string(REPLACE "${generated}" "${corrected}" text "${text}")
        else()
            string(FIND "${text}" "${corrected}" at)
            if(at LESS 0)
                refuse("${what}: neither the generated nor the corrected form is there")
            endif()
        endif()
    endif()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

foreach(name manifest dsp ui)
    if(NOT EXISTS "${BUNDLE}/${name}.ttl")
        refuse("${name}.ttl is missing")
    endif()
    file(READ "${BUNDLE}/${name}.ttl" ${name})
endforeach()

# manifest.ttl: each factory preset's state holds the program's index under <URI:Program>, a
# property nothing declares. Declare it (the presets keep their state as it is).
string(FIND "${manifest}" "state:state [ <${PLUGIN_URI}:Program> \"" at)
if(at LESS 0)
    refuse("manifest.ttl: the presets do not hold <${PLUGIN_URI}:Program>")
endif()
set(program_declaration
"# The property each preset's state holds: the index of the plug-in's factory program.
<${PLUGIN_URI}:Program>
\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ,
\t\t<http://www.w3.org/2002/07/owl#DatatypeProperty> ;
\trdfs:label \"program\" ;
\trdfs:comment \"The index of the plug-in's factory program that the state selects.\" ;
\trdfs:range xsd:int .
")
string(FIND "${manifest}" "${program_declaration}" at)
if(at LESS 0)
    string(APPEND manifest "${program_declaration}")
endif()

# dsp.ttl: the maintainer and release (doap properties of a project) sit on the plug-in, which is
# not a doap:Project. Move them to a project of their own that the plug-in names as its
# lv2:project, where hosts look for the author when the plug-in names none. (Declaring the plug-in
# a doap:Project instead would change its class in hosts: lilv takes any class among a plug-in's
# types as its class, doap:Project too when the host has the LV2 vocabularies installed.)
set(project "<${PLUGIN_URI}:project>")
string(FIND "${dsp}" "\tlv2:project ${project} ;\n" at)
if(at GREATER_EQUAL 0)
    string(FIND "${dsp}" "\n${project}\n\ta doap:Project ;\n" at)
    if(at LESS 0)
        refuse("dsp.ttl: the plug-in names a project that is not there")
    endif()
else()
    # From the maintainer to the optional features: the maintainer and the release, nothing else.
    string(FIND "${dsp}" "\tdoap:maintainer [\n" start)
    string(FIND "${dsp}" "\tlv2:optionalFeature\n" end)
    if(start LESS 0 OR end LESS start)
        refuse("dsp.ttl: the plug-in's maintainer is not followed by its optional features")
    endif()
    math(EXPR length "${end} - ${start}")
    string(SUBSTRING "${dsp}" ${start} ${length} project_properties)
    if(NOT project_properties MATCHES "^\tdoap:maintainer \\[\n[^]]*\t\\] ;\n\tdoap:release \\[\n[^]]*\t\\] ;\n$")
        refuse("dsp.ttl: the plug-in's maintainer and release are not where they were")
    endif()
    # Only the plug-in has a doap:name.
    if(NOT dsp MATCHES "\n\tdoap:name (\"[^\"]*\") ;\n")
        refuse("dsp.ttl: the plug-in has no doap:name")
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(REPLACE "${project_properties}" "\tlv2:project ${project} ;\n" dsp "${dsp}")
    string(REGEX REPLACE " ;\n$" " .\n" project_properties "${project_properties}")
    string(APPEND dsp "\n${project}\n\ta doap:Project ;\n\tdoap:name ${name} ;\n${project_properties}")
endif()

# dsp.ttl: JUCE 7.0.5 writes the maker's e-mail address as a relative URI, which hosts resolve to
# a file inside the bundle: make it a mailto: URI.
correct(dsp "dsp.ttl: the maintainer's e-mail address"
    "foaf:mbox <([^:>]+)>"
    "foaf:mbox <mailto:\\1>"
    REGEX "foaf:mbox <mailto:[^>]+>")

# dsp.ttl keeps lv2:portProperty lv2:enumeration, lv2:toggled on the switch parameters, although
# LV2 defines port properties for ports only: JUCE's LV2 hosting reads exactly these to show the
# parameters as On/Off switches, and without them shows plain numbers.

# ui.ttl: ui:noUserResize is a feature, not extension data (the UI still lists it as an optional
# feature when it cannot be resized), ...
correct(ui "ui.ttl: the UI's extension data"
    "\t\tui:noUserResize ,\n\t\tui:resize ;\n\n\tlv2:requiredFeature"
    "\t\tui:resize ;\n\n\tlv2:requiredFeature")

# ... and opts:interface is extension data (listed as such already), not a feature.
correct(ui "ui.ttl: the UI's optional features"
    "\tlv2:optionalFeature\n\t\t(ui:resize|ui:noUserResize) ,\n\t\topts:interface ,\n"
    "\tlv2:optionalFeature\n\t\t\\1 ,\n"
    REGEX "\tlv2:optionalFeature\n\t\tui:(resize|noUserResize) ,\n\t\topts:options ;")

foreach(name manifest dsp ui)
    file(WRITE "${BUNDLE}/${name}.ttl" "${${name}}")
endforeach()
