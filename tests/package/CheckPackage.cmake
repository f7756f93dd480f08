# Builds the Debian package from a build folder with cpack and checks it: its file
# name and control fields carry the project's version, its contents (listed in the
# test's output) hold every file a desktop needs and nothing outside /usr, Depends was
# computed from the linked libraries, the AppStream entry in it passes appstreamcli,
# and the packaged programs state the same version.
#   cmake -DBUILD_DIR=... -DOUT=... -DVERSION=0.1 -P CheckPackage.cmake
cmake_minimum_required(VERSION 3.25)

function(run_or_fail)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${OUT}")
run_or_fail("${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}")

run_or_fail(dpkg --print-architecture)
string(STRIP "${output}" arch)
set(deb "${OUT}/quiba_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUT}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

run_or_fail(dpkg-deb --contents "${deb}")
message(STATUS "contents of ${deb}:\n${output}")
# The listing's last field is the path ("./usr/bin/quiba"); a link adds " -> target".
string(REGEX MATCHALL "\\./[^\n]*" paths "${output}")
set(listed "")
foreach(path IN LISTS paths)
  string(REGEX REPLACE " -> .*" "" path "${path}")
  string(REGEX REPLACE "/$" "" path "${path}")
  list(APPEND listed "${path}")
  if(NOT path MATCHES "^\\./usr(/|$)" AND NOT path STREQUAL ".")
    message(FATAL_ERROR "outside /usr: ${path}")
  endif()
  if(path MATCHES "_tests$|/include/|\\.a$")
    message(FATAL_ERROR "not for the package: ${path}")
  endif()
endforeach()

set(expected
    ./usr/bin/quiba ./usr/bin/Xtrahead.bin ./usr/bin/quiba-cli
    ./usr/share/applications/quiba.desktop
    ./usr/share/icons/hicolor/scalable/apps/quiba.svg
    ./usr/share/icons/hicolor/48x48/apps/quiba.png
    ./usr/share/icons/hicolor/256x256/apps/quiba.png
    ./usr/share/mime/packages/quiba.xml
    ./usr/share/man/man1/quiba-cli.1
    ./usr/share/metainfo/io.github.quiba.Quiba.metainfo.xml)
foreach(path IN LISTS expected)
  if(NOT path IN_LIST listed)
    message(FATAL_ERROR "missing from the package: ${path}")
  endif()
endforeach()

# The control fields: the name and version, and the libraries the programs link,
# as dpkg-shlibdeps found them, beside the plugins named by hand.
foreach(field Package Version Depends)
  run_or_fail(dpkg-deb --field "${deb}" ${field})
  string(STRIP "${output}" ${field})
endforeach()
message(STATUS "Depends: ${Depends}")
if(NOT Package STREQUAL "quiba" OR NOT Version STREQUAL "${VERSION}")
  message(FATAL_ERROR "control says ${Package} ${Version}, not quiba ${VERSION}")
endif()
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6 libssl3 libzstd1 libqt6svg6)
  if(NOT Depends MATCHES "(^|, )${library}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${library}: ${Depends}")
  endif()
endforeach()

# What the package holds, unpacked: the AppStream entry passes the checker and names
# this release; quiba and quiba-cli state the same version.
run_or_fail(dpkg-deb --extract "${deb}" "${OUT}/root")
set(metainfo "${OUT}/root/usr/share/metainfo/io.github.quiba.Quiba.metainfo.xml")
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run_or_fail("${APPSTREAMCLI}" validate --no-net "${metainfo}")
else()
  message(WARNING "appstreamcli is not installed (package appstream): the AppStream entry is not validated")
endif()
file(READ "${metainfo}" entry)
if(NOT entry MATCHES "<release version=\"${VERSION}\" date=\"[0-9]+-[0-9]+-[0-9]+\"")
  message(FATAL_ERROR "the AppStream entry does not name release ${VERSION}")
endif()
foreach(program quiba quiba-cli)
  run_or_fail("${OUT}/root/usr/bin/${program}" --version)
  if(NOT output STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "packaged ${program} --version says: ${output}")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
message(STATUS "package complete: quiba_${VERSION}_${arch}.deb")
