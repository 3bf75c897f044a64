# The WebAssembly build of the page, configured by scripts/build-web.sh with emcmake: the layers up
# to the controller, the picture layer on the libraries the script built from Debian's source
# packages (QUILMARK_WEB_PREFIX), and the page (web/). No tests, benchmarks or programs.
set(QUILMARK_WEB_PREFIX "" CACHE PATH "Where scripts/build-web.sh put the WebAssembly libraries")
set(QUILMARK_WEB_STB "" CACHE PATH "The folder that holds stb/stb_image_resize.h")
set(QUILMARK_WEB_OUT "${PROJECT_BINARY_DIR}" CACHE PATH "Where the page is written")
if(NOT EXISTS "${QUILMARK_WEB_PREFIX}/lib/libpng.a")
  message(FATAL_ERROR "QUILMARK_WEB_PREFIX does not hold the libraries: build the page with scripts/build-web.sh")
endif()

# The libraries are the script's, never the host's.
set(p ${QUILMARK_WEB_PREFIX})
set(ZLIB_INCLUDE_DIR ${p}/include CACHE PATH "" FORCE)
set(ZLIB_LIBRARY ${p}/lib/libz.a CACHE FILEPATH "" FORCE)
set(PNG_PNG_INCLUDE_DIR ${p}/include CACHE PATH "" FORCE)
set(PNG_LIBRARY ${p}/lib/libpng.a CACHE FILEPATH "" FORCE)
set(JPEG_INCLUDE_DIR ${p}/include CACHE PATH "" FORCE)
set(JPEG_LIBRARY ${p}/lib/libjpeg.a CACHE FILEPATH "" FORCE)
set(STB_INCLUDE_DIR ${QUILMARK_WEB_STB} CACHE PATH "" FORCE)
# The GIF, WebP and TIFF libraries, when the script built them (the picture layer uses them).
if(EXISTS ${p}/lib/libgif.a)
  set(GIF_INCLUDE_DIR ${p}/include CACHE PATH "" FORCE)
  set(GIF_LIBRARY ${p}/lib/libgif.a CACHE FILEPATH "" FORCE)
endif()
if(EXISTS ${p}/lib/libtiff.a)
  set(TIFF_INCLUDE_DIR ${p}/include CACHE PATH "" FORCE)
  set(TIFF_LIBRARY ${p}/lib/libtiff.a CACHE FILEPATH "" FORCE)
  set(TIFF_LIBRARY_RELEASE ${p}/lib/libtiff.a CACHE FILEPATH "" FORCE)
endif()
if(EXISTS ${p}/share/WebP/cmake)
  set(WebP_DIR ${p}/share/WebP/cmake CACHE PATH "" FORCE)
endif()
file(MAKE_DIRECTORY ${p}/lib/pkgconfig)
file(WRITE ${p}/lib/pkgconfig/imagequant.pc
  "Name: imagequant\nDescription: libimagequant\nVersion: 2\nLibs: -L${p}/lib -limagequant\nCflags: -I${p}/include\n")
set(ENV{PKG_CONFIG_LIBDIR} ${p}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(APPEND CMAKE_FIND_ROOT_PATH ${p})

foreach(layer common lzh platform romlib rebuild grfx logo picture app web)
  add_subdirectory(${layer})
endforeach()
