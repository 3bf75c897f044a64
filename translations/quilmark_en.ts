<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>quilmark</name>
    <message>
        <source>读取ZOQBIOS 8.xx ROM文件修改</source>
        <translation>Read a ZOQBIOS 8.xx ROM file to change it</translation>
    </message>
    <message>
        <source>&amp;读取 ROM</source>
        <translation>&amp;Read ROM</translation>
    </message>
    <message>
        <source>OEM 图像   ID = 0x0E</source>
        <translation>&amp;OEM image   ID = 0x0E</translation>
    </message>
    <message>
        <source>Small 图像   ID = 0x1A</source>
        <translation>&amp;Small image   ID = 0x1A</translation>
    </message>
    <message>
        <source>保存图像</source>
        <translation>Save &amp;image</translation>
    </message>
    <message>
        <source>&amp;浏览</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>&amp;替换图像</source>
        <translation>Re&amp;place</translation>
    </message>
    <message>
        <source>&amp;另存为</source>
        <translation>Save &amp;as</translation>
    </message>
    <message>
        <source>&amp;关闭</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>不转换GRFX</source>
        <translation>&amp;Don't make GRFX</translation>
    </message>
    <message>
        <source>选择你要替换的图像                        .</source>
        <translation>Select the image you want to replace.</translation>
    </message>
    <message>
        <source>选择640*480 16色BMP文件          ;   640*480 256色BMP文件       ;
										640*480,800*600,1024*768 JPEG文件   ;  或640*480 ，256色PCX文件       
</source>
        <translation>Select a 640*480 16-colour BMP file; a 640*480 256-colour BMP file;
a 640*480, 800*600 or 1024*768 JPEG file; or a 640*480 256-colour PCX file.</translation>
    </message>
    <message>
        <source>缩放：</source>
        <translation>Fit:</translation>
    </message>
    <message>
        <source>留边</source>
        <translation>letterbox</translation>
    </message>
    <message>
        <source>裁切</source>
        <translation>crop</translation>
    </message>
    <message>
        <source>拉伸</source>
        <translation>stretch</translation>
    </message>
    <message>
        <source>背景：</source>
        <translation>Background:</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>black</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>white</translation>
    </message>
    <message>
        <source>抖动</source>
        <translation>dither</translation>
    </message>
    <message>
        <source>其他颜色：</source>
        <translation>Any colour:</translation>
    </message>
    <message>
        <source>You can replace only OEM logo.</source>
        <translation>You can replace only OEM logo.</translation>
    </message>
    <message>
        <source>You can replace only Small logo.</source>
        <translation>You can replace only Small logo.</translation>
    </message>
    <message>
        <source>There are no logo modules in this ROM.</source>
        <translation>There are no logo modules in this ROM.</translation>
    </message>
    <message>
        <source>Select 640*80, 16-color BMP file</source>
        <translation>Select 640*80, 16-color BMP file</translation>
    </message>
    <message>
        <source>New logo is created</source>
        <translation>New logo is created</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Error opening ROM file</source>
        <translation>Error opening ROM file</translation>
    </message>
    <message>
        <source>Please, load ROM file</source>
        <translation>Please, load ROM file</translation>
    </message>
    <message>
        <source>Please, select image file</source>
        <translation>Please, select image file</translation>
    </message>
    <message>
        <source>Do you want to overwrite existing ROM file?</source>
        <translation>Do you want to overwrite existing ROM file?</translation>
    </message>
    <message>
        <source>Couldn't create the file!</source>
        <translation>Couldn't create the file!</translation>
    </message>
    <message>
        <source>The ROM with the new logo has not been saved. Save it before going on?</source>
        <translation>The ROM with the new logo has not been saved. Save it before going on?</translation>
    </message>
    <message>
        <source>status</source>
        <translation>status</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>Improper rom file size!</source>
        <translation>Improper rom file size!</translation>
    </message>
    <message>
        <source>Unable to open image file</source>
        <translation>Unable to open image file</translation>
    </message>
    <message>
        <source>Error opening bmp file</source>
        <translation>Error opening bmp file</translation>
    </message>
    <message>
        <source>Error reading bmp file</source>
        <translation>Error reading bmp file</translation>
    </message>
    <message>
        <source>Error: Not a valid BMP file</source>
        <translation>Error: Not a valid BMP file</translation>
    </message>
    <message>
        <source>Error: Only BMP, JPG and PCX image files are supported</source>
        <translation>Error: Only BMP, JPG and PCX image files are supported</translation>
    </message>
    <message>
        <source>Error !! The rebuilt ROM fails its own check and is not kept</source>
        <translation>Error !! The rebuilt ROM fails its own check and is not kept</translation>
    </message>
    <message>
        <source>Error !! ROM space isn't enough .It exceeded %Xh Bytes.</source>
        <translation>Error !! ROM space isn't enough .It exceeded %Xh Bytes.</translation>
    </message>
    <message>
        <source>Error !! Rebuild of the ROM failed (status %Xh).</source>
        <translation>Error !! Rebuild of the ROM failed (status %Xh).</translation>
    </message>
    <message>
        <source>Error !! This ROM is damaged; nothing is replaced</source>
        <translation>Error !! This ROM is damaged; nothing is replaced</translation>
    </message>
    <message>
        <source>Warning: This ROM is damaged</source>
        <translation>Warning: This ROM is damaged</translation>
    </message>
    <message>
        <source>A new logo can be put in, but the damage stays in the new ROM. Go on?</source>
        <translation>A new logo can be put in, but the damage stays in the new ROM. Go on?</translation>
    </message>
    <message>
        <source>ERROR !! Open BIOS cause error !!</source>
        <translation>ERROR !! Open BIOS cause error !!</translation>
    </message>
    <message>
        <source>ERROR !! Rebuild Rom error !!</source>
        <translation>ERROR !! Rebuild Rom error !!</translation>
    </message>
    <message>
        <source>Error: The image file is larger than any logo this ROM can hold</source>
        <translation>Error: The image file is larger than any logo this ROM can hold</translation>
    </message>
    <message>
        <source>Error. Doesn't support bmp files larger than 150K</source>
        <translation>Error. Doesn't support bmp files larger than 150K</translation>
    </message>
    <message>
        <source>Error: Only JFIF JPEG files are supported (the ROM finds a logo by its JFIF segment)</source>
        <translation>Error: Only JFIF JPEG files are supported (the ROM finds a logo by its JFIF segment)</translation>
    </message>
    <message>
        <source>Error: The JPEG file ends before its end-of-image marker</source>
        <translation>Error: The JPEG file ends before its end-of-image marker</translation>
    </message>
    <message>
        <source>Error: Not a valid PCX file</source>
        <translation>Error: Not a valid PCX file</translation>
    </message>
    <message>
        <source>Error: Only run-length encoded PCX files are supported</source>
        <translation>Error: Only run-length encoded PCX files are supported</translation>
    </message>
    <message>
        <source>Error: The PCX file ends before its image data does</source>
        <translation>Error: The PCX file ends before its image data does</translation>
    </message>
    <message>
        <source>Error: The PCX file has no 256-colour palette at its end</source>
        <translation>Error: The PCX file has no 256-colour palette at its end</translation>
    </message>
    <message>
        <source>This Rom file doesn't contain valid Logo module</source>
        <translation>This Rom file doesn't contain valid Logo module</translation>
    </message>
    <message>
        <source>Error: Module cannot be found in this ROM.</source>
        <translation>Error: Module cannot be found in this ROM.</translation>
    </message>
    <message>
        <source>Error: Module Index is invalid.</source>
        <translation>Error: Module Index is invalid.</translation>
    </message>
    <message>
        <source>Unable to save original logo</source>
        <translation>Unable to save original logo</translation>
    </message>
    <message>
        <source>Warning: It may be generated unexpected error 
	because the image Size not be 640x480 .</source>
        <translation>Warning: It may be generated unexpected error 
	because the image Size not be 640x480 .</translation>
    </message>
    <message>
        <source>Warning: It may be generated unexpected error 
	because the image Size not be 640x480,
	800x600, or 1024x768 .</source>
        <translation>Warning: It may be generated unexpected error 
	because the image Size not be 640x480,
	800x600, or 1024x768 .</translation>
    </message>
    <message>
        <source>Quilmark(0Eh) Module does not exist in this ROM.</source>
        <translation>Quilmark(0Eh) Module does not exist in this ROM.</translation>
    </message>
    <message>
        <source>Small Logo(1Ah) Module does not exist in this ROM.</source>
        <translation>Small Logo(1Ah) Module does not exist in this ROM.</translation>
    </message>
    <message>
        <source>In the ROM</source>
        <translation>In the ROM</translation>
    </message>
    <message>
        <source>In the new ROM</source>
        <translation>In the new ROM</translation>
    </message>
    <message>
        <source>New logo as it will be stored</source>
        <translation>New logo as it will be stored</translation>
    </message>
    <message>
        <source>New logo, converted</source>
        <translation>New logo, converted</translation>
    </message>
    <message>
        <source>The picture cannot be converted</source>
        <translation>The picture cannot be converted</translation>
    </message>
    <message>
        <source>: </source>
        <translation>: </translation>
    </message>
    <message>
        <source>%1 colours</source>
        <translation>%1 colours</translation>
    </message>
    <message>
        <source>1 colour</source>
        <translation>1 colour</translation>
    </message>
    <message>
        <source>more than 65536 colours</source>
        <translation>more than 65536 colours</translation>
    </message>
    <message>
        <source>Free space in the ROM: %1 bytes</source>
        <translation>Free space in the ROM: %1 bytes</translation>
    </message>
    <message>
        <source>New logo fits: %1 bytes stored, %2 left</source>
        <translation>New logo fits: %1 bytes stored, %2 left</translation>
    </message>
    <message>
        <source>New logo does not fit: %1 bytes too many</source>
        <translation>New logo does not fit: %1 bytes too many</translation>
    </message>
    <message>
        <source>New logo refused: %1</source>
        <translation>New logo refused: %1</translation>
    </message>
    <message>
        <source>the background takes #RRGGBB, #RGB or black, white, grey, red, green, blue</source>
        <translation>the background takes #RRGGBB, #RGB or black, white, grey, red, green, blue</translation>
    </message>
    <message>
        <source>BIOS ROM Files (*.rom)</source>
        <translation>BIOS ROM Files (*.rom)</translation>
    </message>
    <message>
        <source>ALL Files(*.*)</source>
        <translation>ALL Files(*.*)</translation>
    </message>
    <message>
        <source>All pictures(*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff)</source>
        <translation>All pictures(*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff)</translation>
    </message>
    <message>
        <source>BMP Files(*.bmp)</source>
        <translation>BMP Files(*.bmp)</translation>
    </message>
    <message>
        <source>PCX Files(*.pcx)</source>
        <translation>PCX Files(*.pcx)</translation>
    </message>
    <message>
        <source>JPG Files(*.jpg)</source>
        <translation>JPG Files(*.jpg)</translation>
    </message>
    <message>
        <source>BMP Files (*.bmp)</source>
        <translation>BMP Files (*.bmp)</translation>
    </message>
    <message>
        <source>PCX Files (*.pcx)</source>
        <translation>PCX Files (*.pcx)</translation>
    </message>
    <message>
        <source>JPG Files (*.jpg)</source>
        <translation>JPG Files (*.jpg)</translation>
    </message>
    <message>
        <source>&amp;About quilmark...</source>
        <translation>&amp;About quilmark...</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>replaces the boot logo inside ZOQBIOS 8 ROM images</source>
        <translation>replaces the boot logo inside ZOQBIOS 8 ROM images</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Recent ROMs</source>
        <translation>&amp;Recent ROMs</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;Zoom:</source>
        <translation>&amp;Zoom:</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>No font on this system shows Chinese, so the texts are English (install fonts-noto-cjk for Chinese).</source>
        <translation>No font on this system shows Chinese, so the texts are English (install fonts-noto-cjk for Chinese).</translation>
    </message>
    <message>
        <source>success</source>
        <translation>success</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>cannot open the file, or it is empty</source>
        <translation>cannot open the file, or it is empty</translation>
    </message>
    <message>
        <source>fewer bytes written than asked</source>
        <translation>fewer bytes written than asked</translation>
    </message>
    <message>
        <source>the file exists</source>
        <translation>the file exists</translation>
    </message>
    <message>
        <source>cannot read the file</source>
        <translation>cannot read the file</translation>
    </message>
    <message>
        <source>size is not a multiple of 32 KiB</source>
        <translation>size is not a multiple of 32 KiB</translation>
    </message>
    <message>
        <source>no current image</source>
        <translation>no current image</translation>
    </message>
    <message>
        <source>the image was not parsed</source>
        <translation>the image was not parsed</translation>
    </message>
    <message>
        <source>no ZOQBIOSC signature</source>
        <translation>no ZOQBIOSC signature</translation>
    </message>
    <message>
        <source>build-record module unreadable</source>
        <translation>build-record module unreadable</translation>
    </message>
    <message>
        <source>path longer than 512 characters</source>
        <translation>path longer than 512 characters</translation>
    </message>
    <message>
        <source>a reference leads outside the ROM</source>
        <translation>a reference leads outside the ROM</translation>
    </message>
    <message>
        <source>the module chain loops</source>
        <translation>the module chain loops</translation>
    </message>
    <message>
        <source>a listed module is not on the chain</source>
        <translation>a listed module is not on the chain</translation>
    </message>
    <message>
        <source>the file is larger than 16 MiB, the largest ROM image supported</source>
        <translation>the file is larger than 16 MiB, the largest ROM image supported</translation>
    </message>
    <message>
        <source>the signature lies inside a module body</source>
        <translation>the signature lies inside a module body</translation>
    </message>
    <message>
        <source>no copy of the boot block</source>
        <translation>no copy of the boot block</translation>
    </message>
    <message>
        <source>boot block size is not a multiple of 16</source>
        <translation>boot block size is not a multiple of 16</translation>
    </message>
    <message>
        <source>padding below the boot region is not a multiple of 16</source>
        <translation>padding below the boot region is not a multiple of 16</translation>
    </message>
    <message>
        <source>the image holds no ROM</source>
        <translation>the image holds no ROM</translation>
    </message>
    <message>
        <source>ROM space is not enough</source>
        <translation>ROM space is not enough</translation>
    </message>
    <message>
        <source>the NCB area lies outside the boot block</source>
        <translation>the NCB area lies outside the boot block</translation>
    </message>
    <message>
        <source>the extended boot block is smaller than its header</source>
        <translation>the extended boot block is smaller than its header</translation>
    </message>
    <message>
        <source>the boot block copy is larger than the boot block</source>
        <translation>the boot block copy is larger than the boot block</translation>
    </message>
    <message>
        <source>the module table is full</source>
        <translation>the module table is full</translation>
    </message>
    <message>
        <source>a run of alias headers leaves the ROM</source>
        <translation>a run of alias headers leaves the ROM</translation>
    </message>
    <message>
        <source>a new module names no file and carries no data</source>
        <translation>a new module names no file and carries no data</translation>
    </message>
    <message>
        <source>an address lies below the start of the ROM</source>
        <translation>an address lies below the start of the ROM</translation>
    </message>
    <message>
        <source>too many aligned modules</source>
        <translation>too many aligned modules</translation>
    </message>
    <message>
        <source>a fixed module also has a block, an alias mark or an alignment</source>
        <translation>a fixed module also has a block, an alias mark or an alignment</translation>
    </message>
    <message>
        <source>the module table is empty</source>
        <translation>the module table is empty</translation>
    </message>
    <message>
        <source>module index out of range</source>
        <translation>module index out of range</translation>
    </message>
    <message>
        <source>insert of a non-final part</source>
        <translation>insert of a non-final part</translation>
    </message>
    <message>
        <source>a multi-part module is broken</source>
        <translation>a multi-part module is broken</translation>
    </message>
    <message>
        <source>the area list is full</source>
        <translation>the area list is full</translation>
    </message>
    <message>
        <source>too many fixed items for the free-region list</source>
        <translation>too many fixed items for the free-region list</translation>
    </message>
    <message>
        <source>fixed items overlap or reach into the boot region</source>
        <translation>fixed items overlap or reach into the boot region</translation>
    </message>
    <message>
        <source>the boot-block list is full</source>
        <translation>the boot-block list is full</translation>
    </message>
    <message>
        <source>more than 16 modules in a boot block</source>
        <translation>more than 16 modules in a boot block</translation>
    </message>
    <message>
        <source>a boot block without a name</source>
        <translation>a boot block without a name</translation>
    </message>
    <message>
        <source>the modules of a boot block do not fit it</source>
        <translation>the modules of a boot block do not fit it</translation>
    </message>
    <message>
        <source>the boot-block list is empty</source>
        <translation>the boot-block list is empty</translation>
    </message>
    <message>
        <source>boot-block index out of range</source>
        <translation>boot-block index out of range</translation>
    </message>
    <message>
        <source>the headers of a boot block do not match its module count</source>
        <translation>the headers of a boot block do not match its module count</translation>
    </message>
    <message>
        <source>a boot-block name longer than 64 characters</source>
        <translation>a boot-block name longer than 64 characters</translation>
    </message>
    <message>
        <source>a build record with an unknown tag</source>
        <translation>a build record with an unknown tag</translation>
    </message>
    <message>
        <source>no build-record module</source>
        <translation>no build-record module</translation>
    </message>
    <message>
        <source>the logo module is not in the ROM</source>
        <translation>the logo module is not in the ROM</translation>
    </message>
    <message>
        <source>logo module index out of range</source>
        <translation>logo module index out of range</translation>
    </message>
    <message>
        <source>unknown status</source>
        <translation>unknown status</translation>
    </message>
    <message>
        <source>Error opening image file</source>
        <translation>Error opening image file</translation>
    </message>
    <message>
        <source>Error reading image file</source>
        <translation>Error reading image file</translation>
    </message>
    <message>
        <source>Error: Not a valid bmp file</source>
        <translation>Error: Not a valid bmp file</translation>
    </message>
    <message>
        <source>Error: Only 256 color bitmaps are supported</source>
        <translation>Error: Only 256 color bitmaps are supported</translation>
    </message>
    <message>
        <source>Error: Only uncompressed bitmaps are supported</source>
        <translation>Error: Only uncompressed bitmaps are supported</translation>
    </message>
    <message>
        <source>Error: Only 256 color images are supported</source>
        <translation>Error: Only 256 color images are supported</translation>
    </message>
    <message>
        <source>Error: Only 16 color bitmaps are supported</source>
        <translation>Error: Only 16 color bitmaps are supported</translation>
    </message>
    <message>
        <source>Error: Size of the image must be 640x480</source>
        <translation>Error: Size of the image must be 640x480</translation>
    </message>
    <message>
        <source>Error: Only 640*80 16-color bitmaps are supported</source>
        <translation>Error: Only 640*80 16-color bitmaps are supported</translation>
    </message>
    <message>
        <source>Error: Only bitmaps with even width supported</source>
        <translation>Error: Only bitmaps with even width supported</translation>
    </message>
    <message>
        <source>Error: The image wouldn't fit on the screen</source>
        <translation>Error: The image wouldn't fit on the screen</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>Value too large for defined data type</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>Bad address</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>Text file busy</translation>
    </message>
    <message>
        <source>module %N (type %Xh)</source>
        <translation>module %N (type %Xh)</translation>
    </message>
    <message>
        <source>the signature slot</source>
        <translation>the signature slot</translation>
    </message>
    <message>
        <source>the boot block</source>
        <translation>the boot block</translation>
    </message>
    <message>
        <source>a block's checksum</source>
        <translation>a block's checksum</translation>
    </message>
    <message>
        <source>no image to parse it into</source>
        <translation>no image to parse it into</translation>
    </message>
    <message>
        <source>its bytes do not parse</source>
        <translation>its bytes do not parse</translation>
    </message>
    <message>
        <source>status %Xh</source>
        <translation>status %Xh</translation>
    </message>
    <message>
        <source>module %Xh at table index %N is not one of the modules before</source>
        <translation>module %Xh at table index %N is not one of the modules before</translation>
    </message>
    <message>
        <source>module %Xh is missing or its body changed</source>
        <translation>module %Xh is missing or its body changed</translation>
    </message>
    <message>
        <source>the new logo module %Xh is missing or differs</source>
        <translation>the new logo module %Xh is missing or differs</translation>
    </message>
    <message>
        <source>the version build record is malformed</source>
        <translation>the version build record is malformed</translation>
    </message>
    <message>
        <source>the layout build record is malformed</source>
        <translation>the layout build record is malformed</translation>
    </message>
    <message>
        <source>the boot-block build record is malformed</source>
        <translation>the boot-block build record is malformed</translation>
    </message>
    <message>
        <source>the block-list build record is malformed</source>
        <translation>the block-list build record is malformed</translation>
    </message>
    <message>
        <source>the listed-modules build record is malformed</source>
        <translation>the listed-modules build record is malformed</translation>
    </message>
    <message>
        <source>the block-alignment build record is malformed</source>
        <translation>the block-alignment build record is malformed</translation>
    </message>
    <message>
        <source>the top-items build record is malformed</source>
        <translation>the top-items build record is malformed</translation>
    </message>
    <message>
        <source>the NCB area build record is malformed</source>
        <translation>the NCB area build record is malformed</translation>
    </message>
    <message>
        <source>the build-stamp record is malformed</source>
        <translation>the build-stamp record is malformed</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source> (</source>
        <translation> (</translation>
    </message>
    <message>
        <source>)</source>
        <translation>)</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>not a picture this program reads (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF or GRFX)</source>
        <translation>not a picture this program reads (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF or GRFX)</translation>
    </message>
    <message>
        <source>damaged BMP</source>
        <translation>damaged BMP</translation>
    </message>
    <message>
        <source>damaged PCX</source>
        <translation>damaged PCX</translation>
    </message>
    <message>
        <source>damaged PNG</source>
        <translation>damaged PNG</translation>
    </message>
    <message>
        <source>damaged JPEG</source>
        <translation>damaged JPEG</translation>
    </message>
    <message>
        <source>damaged GRFX</source>
        <translation>damaged GRFX</translation>
    </message>
    <message>
        <source>damaged TIFF</source>
        <translation>damaged TIFF</translation>
    </message>
    <message>
        <source>unsupported BMP</source>
        <translation>unsupported BMP</translation>
    </message>
    <message>
        <source>unsupported PCX</source>
        <translation>unsupported PCX</translation>
    </message>
    <message>
        <source>unsupported JPEG</source>
        <translation>unsupported JPEG</translation>
    </message>
    <message>
        <source>truncated JPEG</source>
        <translation>truncated JPEG</translation>
    </message>
    <message>
        <source>TIFF not read</source>
        <translation>TIFF not read</translation>
    </message>
    <message>
        <source>the file ends inside its header</source>
        <translation>the file ends inside its header</translation>
    </message>
    <message>
        <source>the file ends inside its info header</source>
        <translation>the file ends inside its info header</translation>
    </message>
    <message>
        <source>unknown info header size</source>
        <translation>unknown info header size</translation>
    </message>
    <message>
        <source>bit masks missing from the header</source>
        <translation>bit masks missing from the header</translation>
    </message>
    <message>
        <source>the file ends inside its bit masks</source>
        <translation>the file ends inside its bit masks</translation>
    </message>
    <message>
        <source>more than 256 colour-table entries</source>
        <translation>more than 256 colour-table entries</translation>
    </message>
    <message>
        <source>the colour table runs past the end of the file</source>
        <translation>the colour table runs past the end of the file</translation>
    </message>
    <message>
        <source>the pixel rows run past the end of the file</source>
        <translation>the pixel rows run past the end of the file</translation>
    </message>
    <message>
        <source>the pixel data starts past the end of the file</source>
        <translation>the pixel data starts past the end of the file</translation>
    </message>
    <message>
        <source>the run-length data ends before the picture does</source>
        <translation>the run-length data ends before the picture does</translation>
    </message>
    <message>
        <source>the run-length data ends inside a move</source>
        <translation>the run-length data ends inside a move</translation>
    </message>
    <message>
        <source>the run-length data ends inside a literal run</source>
        <translation>the run-length data ends inside a literal run</translation>
    </message>
    <message>
        <source>the run-length data ends inside a run</source>
        <translation>the run-length data ends inside a run</translation>
    </message>
    <message>
        <source>no BM signature</source>
        <translation>no BM signature</translation>
    </message>
    <message>
        <source>width or height is not positive</source>
        <translation>width or height is not positive</translation>
    </message>
    <message>
        <source>run-length compression does not match the bit depth</source>
        <translation>run-length compression does not match the bit depth</translation>
    </message>
    <message>
        <source>run-length rows cannot be top-down</source>
        <translation>run-length rows cannot be top-down</translation>
    </message>
    <message>
        <source>bit masks on a depth other than 16 or 32</source>
        <translation>bit masks on a depth other than 16 or 32</translation>
    </message>
    <message>
        <source>empty bit masks</source>
        <translation>empty bit masks</translation>
    </message>
    <message>
        <source>%N bits per pixel</source>
        <translation>%N bits per pixel</translation>
    </message>
    <message>
        <source>compression %N</source>
        <translation>compression %N</translation>
    </message>
    <message>
        <source>only none, RLE8, RLE4 and bit masks are read</source>
        <translation>only none, RLE8, RLE4 and bit masks are read</translation>
    </message>
    <message>
        <source>GIF without a picture</source>
        <translation>GIF without a picture</translation>
    </message>
    <message>
        <source>GIF frame without a colour table</source>
        <translation>GIF frame without a colour table</translation>
    </message>
    <message>
        <source>GIF frame outside its screen</source>
        <translation>GIF frame outside its screen</translation>
    </message>
    <message>
        <source>the body ends inside its header</source>
        <translation>the body ends inside its header</translation>
    </message>
    <message>
        <source>more than 16 palette entries</source>
        <translation>more than 16 palette entries</translation>
    </message>
    <message>
        <source>the pixel rows run past the end of the body</source>
        <translation>the pixel rows run past the end of the body</translation>
    </message>
    <message>
        <source>the file ends before its frame</source>
        <translation>the file ends before its frame</translation>
    </message>
    <message>
        <source>the file ends inside its picture data</source>
        <translation>the file ends inside its picture data</translation>
    </message>
    <message>
        <source>%N colour components</source>
        <translation>%N colour components</translation>
    </message>
    <message>
        <source>%N, %N or %N are read</source>
        <translation>%N, %N or %N are read</translation>
    </message>
    <message>
        <source>not a run-length encoded PCX</source>
        <translation>not a run-length encoded PCX</translation>
    </message>
    <message>
        <source>the window ends before it starts</source>
        <translation>the window ends before it starts</translation>
    </message>
    <message>
        <source>%N bits in %N planes</source>
        <translation>%N bits in %N planes</translation>
    </message>
    <message>
        <source>scan lines shorter than the width</source>
        <translation>scan lines shorter than the width</translation>
    </message>
    <message>
        <source>the 256-colour table is missing from the end of the file</source>
        <translation>the 256-colour table is missing from the end of the file</translation>
    </message>
    <message>
        <source>no readable header</source>
        <translation>no readable header</translation>
    </message>
    <message>
        <source>no picture size</source>
        <translation>no picture size</translation>
    </message>
</context>
</TS>
