# The core's sources: plain C++17 that includes no Qt. The program's build
# and the fuzz targets (a project of their own) both build the core from this
# one list, with this folder as its include root.
set(ZUNPAKO_CORE_SOURCES
    # The paper bitmap in every BMP pixel format, its canvas, the brush and
    # the clock its timer ticks on.
    paper/Types.h
    paper/Bitmap.h paper/Bitmap.cpp
    paper/DisplayFormat.h paper/DisplayFormat.cpp
    paper/EllipseRows.h paper/EllipseRows.cpp
    paper/Canvas.h paper/Canvas.cpp
    paper/Picture.h paper/Picture.cpp
    paper/Brush.h paper/Brush.cpp
    paper/TickClock.h paper/TickClock.cpp

    # The readers and writers of outside bytes: the settings file (profile
    # text, its integer values, the file object and its place), the picture
    # codecs and the save/load entry points, the executable's version record;
    # the file dialogs' name rule.
    files/ByteReader.h
    files/IntegerText.h files/IntegerText.cpp
    files/ProfileFile.h files/ProfileFile.cpp
    files/IniFile.h files/IniFile.cpp
    files/SettingsPlace.h files/SettingsPlace.cpp
    files/JpegCodec.h files/JpegCodec.cpp
    files/BmpFileInfo.h files/BmpCodec.h files/BmpCodec.cpp
    files/PictureFile.h files/PictureFile.cpp
    files/VersionInfo.h files/VersionInfo.cpp
    files/FileDialogName.h files/FileDialogName.cpp

    # Where the paper lands on a printed page.
    print/StretchGeometry.h print/StretchGeometry.cpp

    # The program's own words: the texts the user reads, the error types
    # that carry them and the error box's text.
    program/Exception.h
    program/Messages.h program/Messages.cpp
    program/ErrorText.h program/ErrorText.cpp

    # The operations the program asks of the system.
    platform/Ascii.h
    platform/SafeFile.h platform/SafeFile.cpp
    platform/InputFile.h platform/InputFile.cpp
    platform/LargeBlock.h
    platform/ModulePath.h platform/ModulePath.cpp)
set(ZUNPAKO_CORE_INCLUDE_DIR "${CMAKE_CURRENT_LIST_DIR}")
list(TRANSFORM ZUNPAKO_CORE_SOURCES PREPEND "${ZUNPAKO_CORE_INCLUDE_DIR}/")
