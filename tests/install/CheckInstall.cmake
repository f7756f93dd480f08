# Installs the build into an empty prefix and checks that every file a desktop needs
# is there: the programs, the self-extractor beside the window program, the menu
# entry with its MIME types, the icon in every size, the manual page and the AppStream
# entry.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DICON_SIZES=16;22;... -DBINDIR=bin
#         -DDATADIR=share -DMANDIR=share/man -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(expected
    "${BINDIR}/quiba" "${BINDIR}/Xtrahead.bin" "${BINDIR}/quiba-cli"
    "${DATADIR}/applications/quiba.desktop"
    "${DATADIR}/icons/hicolor/scalable/apps/quiba.svg"
    "${MANDIR}/man1/quiba-cli.1"
    "${DATADIR}/metainfo/io.github.quiba.Quiba.metainfo.xml")
foreach(size IN LISTS ICON_SIZES)
  list(APPEND expected "${DATADIR}/icons/hicolor/${size}x${size}/apps/quiba.png")
endforeach()
set(missing "")
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    list(APPEND missing "${path}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing after install: ${missing}")
endif()

foreach(program quiba quiba-cli)
  execute_process(COMMAND test -x "${PREFIX}/${BINDIR}/${program}" RESULT_VARIABLE notExecutable)
  if(notExecutable)
    message(FATAL_ERROR "${program} is not executable")
  endif()
endforeach()

file(READ "${PREFIX}/${DATADIR}/applications/quiba.desktop" entry)
string(REGEX MATCH "\nMimeType=[^\n]*" mime "${entry}")
if(NOT mime MATCHES "[=;]application/zip;" OR NOT mime MATCHES ";application/x-zip-compressed;")
  message(FATAL_ERROR "quiba.desktop:${mime}")
endif()
string(REGEX MATCH "\nExec=[^\n]*" exec "${entry}")
string(REGEX MATCH "\nIcon=[^\n]*" icon "${entry}")
if(NOT exec STREQUAL "\nExec=quiba %f" OR NOT icon STREQUAL "\nIcon=quiba")
  message(FATAL_ERROR "quiba.desktop:${exec}${icon}")
endif()

# Each PNG is the size its folder says (the IHDR chunk holds width and height).
foreach(size IN LISTS ICON_SIZES)
  file(READ "${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/quiba.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR w "0x${width}")
  math(EXPR h "0x${height}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "icon ${size}: ${w}x${h}")
  endif()
endforeach()

# The desktop's own checker, where installed, has the last word on the entry.
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/${DATADIR}/applications/quiba.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${output}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install layout complete: ${expected}")
