<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>quilmark</name>
    <message>
        <source>读取ZOQBIOS 8.xx ROM文件修改</source>
        <translation>读取ZOQBIOS 8.xx ROM文件修改</translation>
    </message>
    <message>
        <source>&amp;读取 ROM</source>
        <translation>读取 ROM(&amp;R)</translation>
    </message>
    <message>
        <source>OEM 图像   ID = 0x0E</source>
        <translation>OEM 图像   ID = 0x0E(&amp;O)</translation>
    </message>
    <message>
        <source>Small 图像   ID = 0x1A</source>
        <translation>Small 图像   ID = 0x1A(&amp;S)</translation>
    </message>
    <message>
        <source>保存图像</source>
        <translation>保存图像(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;浏览</source>
        <translation>浏览(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;替换图像</source>
        <translation>替换图像(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;另存为</source>
        <translation>另存为(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;关闭</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>不转换GRFX</source>
        <translation>不转换GRFX(&amp;D)</translation>
    </message>
    <message>
        <source>选择你要替换的图像                        .</source>
        <translation>选择你要替换的图像                        .</translation>
    </message>
    <message>
        <source>选择640*480 16色BMP文件          ;   640*480 256色BMP文件       ;
										640*480,800*600,1024*768 JPEG文件   ;  或640*480 ，256色PCX文件       
</source>
        <translation>选择640*480 16色BMP文件          ;   640*480 256色BMP文件       ;
										640*480,800*600,1024*768 JPEG文件   ;  或640*480 ，256色PCX文件       
</translation>
    </message>
    <message>
        <source>缩放：</source>
        <translation>缩放：</translation>
    </message>
    <message>
        <source>留边</source>
        <translation>留边</translation>
    </message>
    <message>
        <source>裁切</source>
        <translation>裁切</translation>
    </message>
    <message>
        <source>拉伸</source>
        <translation>拉伸</translation>
    </message>
    <message>
        <source>背景：</source>
        <translation>背景：</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>抖动</source>
        <translation>抖动</translation>
    </message>
    <message>
        <source>其他颜色：</source>
        <translation>其他颜色：</translation>
    </message>
    <message>
        <source>You can replace only OEM logo.</source>
        <translation>只能替换 OEM 图像。</translation>
    </message>
    <message>
        <source>You can replace only Small logo.</source>
        <translation>只能替换 Small 图像。</translation>
    </message>
    <message>
        <source>There are no logo modules in this ROM.</source>
        <translation>此 ROM 中没有图像模块。</translation>
    </message>
    <message>
        <source>Select 640*80, 16-color BMP file</source>
        <translation>选择640*80 16色BMP文件</translation>
    </message>
    <message>
        <source>New logo is created</source>
        <translation>新图像已生成</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>Error opening ROM file</source>
        <translation>打开 ROM 文件出错</translation>
    </message>
    <message>
        <source>Please, load ROM file</source>
        <translation>请先读取 ROM 文件</translation>
    </message>
    <message>
        <source>Please, select image file</source>
        <translation>请选择图像文件</translation>
    </message>
    <message>
        <source>Do you want to overwrite existing ROM file?</source>
        <translation>要覆盖已有的 ROM 文件吗？</translation>
    </message>
    <message>
        <source>Couldn't create the file!</source>
        <translation>无法创建文件！</translation>
    </message>
    <message>
        <source>The ROM with the new logo has not been saved. Save it before going on?</source>
        <translation>带新图像的 ROM 还没有保存。要先保存吗？</translation>
    </message>
    <message>
        <source>status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>没有那个文件或目录</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>权限不够</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>是一个目录</translation>
    </message>
    <message>
        <source>Improper rom file size!</source>
        <translation>ROM 文件大小不正确！</translation>
    </message>
    <message>
        <source>Unable to open image file</source>
        <translation>无法打开图像文件</translation>
    </message>
    <message>
        <source>Error opening bmp file</source>
        <translation>打开 BMP 文件出错</translation>
    </message>
    <message>
        <source>Error reading bmp file</source>
        <translation>读取 BMP 文件出错</translation>
    </message>
    <message>
        <source>Error: Not a valid BMP file</source>
        <translation>错误：不是有效的 BMP 文件</translation>
    </message>
    <message>
        <source>Error: Only BMP, JPG and PCX image files are supported</source>
        <translation>错误：只支持 BMP、JPG 和 PCX 图像文件</translation>
    </message>
    <message>
        <source>Error !! The rebuilt ROM fails its own check and is not kept</source>
        <translation>错误！！重建的 ROM 没有通过自检，不予保留</translation>
    </message>
    <message>
        <source>Error !! ROM space isn't enough .It exceeded %Xh Bytes.</source>
        <translation>错误！！ROM 空间不足，超出了 %Xh 字节。</translation>
    </message>
    <message>
        <source>Error !! Rebuild of the ROM failed (status %Xh).</source>
        <translation>错误！！ROM 重建失败（状态 %Xh）。</translation>
    </message>
    <message>
        <source>Error !! This ROM is damaged; nothing is replaced</source>
        <translation>错误！！此 ROM 已损坏，未做任何替换</translation>
    </message>
    <message>
        <source>Warning: This ROM is damaged</source>
        <translation>警告：此 ROM 已损坏</translation>
    </message>
    <message>
        <source>A new logo can be put in, but the damage stays in the new ROM. Go on?</source>
        <translation>仍可放入新图像，但损坏会留在新 ROM 中。要继续吗？</translation>
    </message>
    <message>
        <source>ERROR !! Open BIOS cause error !!</source>
        <translation>错误！！打开 BIOS 出错！！</translation>
    </message>
    <message>
        <source>ERROR !! Rebuild Rom error !!</source>
        <translation>错误！！重建 ROM 出错！！</translation>
    </message>
    <message>
        <source>Error: The image file is larger than any logo this ROM can hold</source>
        <translation>错误：图像文件比此 ROM 能容纳的任何图像都大</translation>
    </message>
    <message>
        <source>Error. Doesn't support bmp files larger than 150K</source>
        <translation>错误：不支持大于 150K 的 BMP 文件</translation>
    </message>
    <message>
        <source>Error: Only JFIF JPEG files are supported (the ROM finds a logo by its JFIF segment)</source>
        <translation>错误：只支持 JFIF 格式的 JPEG 文件（ROM 靠 JFIF 段找到图像）</translation>
    </message>
    <message>
        <source>Error: The JPEG file ends before its end-of-image marker</source>
        <translation>错误：JPEG 文件在图像结束标记之前就结束了</translation>
    </message>
    <message>
        <source>Error: Not a valid PCX file</source>
        <translation>错误：不是有效的 PCX 文件</translation>
    </message>
    <message>
        <source>Error: Only run-length encoded PCX files are supported</source>
        <translation>错误：只支持游程编码（RLE）的 PCX 文件</translation>
    </message>
    <message>
        <source>Error: The PCX file ends before its image data does</source>
        <translation>错误：PCX 文件在图像数据结束之前就结束了</translation>
    </message>
    <message>
        <source>Error: The PCX file has no 256-colour palette at its end</source>
        <translation>错误：PCX 文件末尾没有 256 色调色板</translation>
    </message>
    <message>
        <source>This Rom file doesn't contain valid Logo module</source>
        <translation>此 ROM 文件不含有效的图像模块</translation>
    </message>
    <message>
        <source>Error: Module cannot be found in this ROM.</source>
        <translation>错误：在此 ROM 中找不到该模块。</translation>
    </message>
    <message>
        <source>Error: Module Index is invalid.</source>
        <translation>错误：模块索引无效。</translation>
    </message>
    <message>
        <source>Unable to save original logo</source>
        <translation>无法保存原图像</translation>
    </message>
    <message>
        <source>Warning: It may be generated unexpected error 
	because the image Size not be 640x480 .</source>
        <translation>警告：图像尺寸不是 640x480，
	可能会产生意外错误。</translation>
    </message>
    <message>
        <source>Warning: It may be generated unexpected error 
	because the image Size not be 640x480,
	800x600, or 1024x768 .</source>
        <translation>警告：图像尺寸不是 640x480、
	800x600 或 1024x768，可能会产生意外错误。</translation>
    </message>
    <message>
        <source>Quilmark(0Eh) Module does not exist in this ROM.</source>
        <translation>此 ROM 中没有 Quilmark(0Eh) 模块。</translation>
    </message>
    <message>
        <source>Small Logo(1Ah) Module does not exist in this ROM.</source>
        <translation>此 ROM 中没有 Small Logo(1Ah) 模块。</translation>
    </message>
    <message>
        <source>In the ROM</source>
        <translation>ROM中的图像</translation>
    </message>
    <message>
        <source>In the new ROM</source>
        <translation>新ROM中的图像</translation>
    </message>
    <message>
        <source>New logo as it will be stored</source>
        <translation>新图像（存入后）</translation>
    </message>
    <message>
        <source>New logo, converted</source>
        <translation>新图像（已转换）</translation>
    </message>
    <message>
        <source>The picture cannot be converted</source>
        <translation>图片无法转换</translation>
    </message>
    <message>
        <source>: </source>
        <translation>：</translation>
    </message>
    <message>
        <source>%1 colours</source>
        <translation>%1 色</translation>
    </message>
    <message>
        <source>1 colour</source>
        <translation>1 色</translation>
    </message>
    <message>
        <source>more than 65536 colours</source>
        <translation>超过 65536 色</translation>
    </message>
    <message>
        <source>Free space in the ROM: %1 bytes</source>
        <translation>ROM剩余空间：%1 字节</translation>
    </message>
    <message>
        <source>New logo fits: %1 bytes stored, %2 left</source>
        <translation>新图像放得下：占 %1 字节，还剩 %2 字节</translation>
    </message>
    <message>
        <source>New logo does not fit: %1 bytes too many</source>
        <translation>新图像放不下：超出 %1 字节</translation>
    </message>
    <message>
        <source>New logo refused: %1</source>
        <translation>新图像不能放入：%1</translation>
    </message>
    <message>
        <source>the background takes #RRGGBB, #RGB or black, white, grey, red, green, blue</source>
        <translation>背景颜色应为 #RRGGBB、#RGB 或 black、white、grey、red、green、blue</translation>
    </message>
    <message>
        <source>BIOS ROM Files (*.rom)</source>
        <translation>BIOS ROM 文件 (*.rom)</translation>
    </message>
    <message>
        <source>ALL Files(*.*)</source>
        <translation>所有文件(*.*)</translation>
    </message>
    <message>
        <source>All pictures(*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff)</source>
        <translation>所有图片(*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff)</translation>
    </message>
    <message>
        <source>BMP Files(*.bmp)</source>
        <translation>BMP 文件(*.bmp)</translation>
    </message>
    <message>
        <source>PCX Files(*.pcx)</source>
        <translation>PCX 文件(*.pcx)</translation>
    </message>
    <message>
        <source>JPG Files(*.jpg)</source>
        <translation>JPG 文件(*.jpg)</translation>
    </message>
    <message>
        <source>BMP Files (*.bmp)</source>
        <translation>BMP 文件 (*.bmp)</translation>
    </message>
    <message>
        <source>PCX Files (*.pcx)</source>
        <translation>PCX 文件 (*.pcx)</translation>
    </message>
    <message>
        <source>JPG Files (*.jpg)</source>
        <translation>JPG 文件 (*.jpg)</translation>
    </message>
    <message>
        <source>&amp;About quilmark...</source>
        <translation>关于 quilmark(&amp;A)...</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>关于 %1</translation>
    </message>
    <message>
        <source>replaces the boot logo inside ZOQBIOS 8 ROM images</source>
        <translation>替换 ZOQBIOS 8 ROM 映像中的开机图像</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Recent ROMs</source>
        <translation>最近的 ROM(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Zoom:</source>
        <translation>显示比例(&amp;Z)：</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>No font on this system shows Chinese, so the texts are English (install fonts-noto-cjk for Chinese).</source>
        <translation>No font on this system shows Chinese, so the texts are English (install fonts-noto-cjk for Chinese).</translation>
    </message>
    <message>
        <source>success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>cannot open the file, or it is empty</source>
        <translation>无法打开文件，或文件为空</translation>
    </message>
    <message>
        <source>fewer bytes written than asked</source>
        <translation>写入的字节数少于要求</translation>
    </message>
    <message>
        <source>the file exists</source>
        <translation>文件已存在</translation>
    </message>
    <message>
        <source>cannot read the file</source>
        <translation>无法读取文件</translation>
    </message>
    <message>
        <source>size is not a multiple of 32 KiB</source>
        <translation>大小不是 32 KiB 的整数倍</translation>
    </message>
    <message>
        <source>no current image</source>
        <translation>没有当前映像</translation>
    </message>
    <message>
        <source>the image was not parsed</source>
        <translation>映像尚未解析</translation>
    </message>
    <message>
        <source>no ZOQBIOSC signature</source>
        <translation>没有 ZOQBIOSC 签名</translation>
    </message>
    <message>
        <source>build-record module unreadable</source>
        <translation>构建记录模块无法读取</translation>
    </message>
    <message>
        <source>path longer than 512 characters</source>
        <translation>路径超过 512 个字符</translation>
    </message>
    <message>
        <source>a reference leads outside the ROM</source>
        <translation>某个引用指向 ROM 之外</translation>
    </message>
    <message>
        <source>the module chain loops</source>
        <translation>模块链形成了环</translation>
    </message>
    <message>
        <source>a listed module is not on the chain</source>
        <translation>列出的某个模块不在模块链上</translation>
    </message>
    <message>
        <source>the file is larger than 16 MiB, the largest ROM image supported</source>
        <translation>文件大于 16 MiB（支持的最大 ROM 映像）</translation>
    </message>
    <message>
        <source>the signature lies inside a module body</source>
        <translation>签名位于某个模块体内</translation>
    </message>
    <message>
        <source>no copy of the boot block</source>
        <translation>没有引导块的副本</translation>
    </message>
    <message>
        <source>boot block size is not a multiple of 16</source>
        <translation>引导块大小不是 16 的整数倍</translation>
    </message>
    <message>
        <source>padding below the boot region is not a multiple of 16</source>
        <translation>引导区下方的填充不是 16 的整数倍</translation>
    </message>
    <message>
        <source>the image holds no ROM</source>
        <translation>映像中没有 ROM</translation>
    </message>
    <message>
        <source>ROM space is not enough</source>
        <translation>ROM 空间不足</translation>
    </message>
    <message>
        <source>the NCB area lies outside the boot block</source>
        <translation>NCB 区位于引导块之外</translation>
    </message>
    <message>
        <source>the extended boot block is smaller than its header</source>
        <translation>扩展引导块比它的头还小</translation>
    </message>
    <message>
        <source>the boot block copy is larger than the boot block</source>
        <translation>引导块副本比引导块大</translation>
    </message>
    <message>
        <source>the module table is full</source>
        <translation>模块表已满</translation>
    </message>
    <message>
        <source>a run of alias headers leaves the ROM</source>
        <translation>一串别名头超出了 ROM</translation>
    </message>
    <message>
        <source>a new module names no file and carries no data</source>
        <translation>新模块既没有文件也没有数据</translation>
    </message>
    <message>
        <source>an address lies below the start of the ROM</source>
        <translation>某个地址低于 ROM 的起点</translation>
    </message>
    <message>
        <source>too many aligned modules</source>
        <translation>对齐的模块太多</translation>
    </message>
    <message>
        <source>a fixed module also has a block, an alias mark or an alignment</source>
        <translation>固定模块同时带有块、别名标记或对齐</translation>
    </message>
    <message>
        <source>the module table is empty</source>
        <translation>模块表为空</translation>
    </message>
    <message>
        <source>module index out of range</source>
        <translation>模块索引超出范围</translation>
    </message>
    <message>
        <source>insert of a non-final part</source>
        <translation>插入了非最后的部分</translation>
    </message>
    <message>
        <source>a multi-part module is broken</source>
        <translation>多部分模块已损坏</translation>
    </message>
    <message>
        <source>the area list is full</source>
        <translation>区域列表已满</translation>
    </message>
    <message>
        <source>too many fixed items for the free-region list</source>
        <translation>固定项太多，空闲区列表放不下</translation>
    </message>
    <message>
        <source>fixed items overlap or reach into the boot region</source>
        <translation>固定项相互重叠或伸入引导区</translation>
    </message>
    <message>
        <source>the boot-block list is full</source>
        <translation>引导块列表已满</translation>
    </message>
    <message>
        <source>more than 16 modules in a boot block</source>
        <translation>一个引导块中的模块超过 16 个</translation>
    </message>
    <message>
        <source>a boot block without a name</source>
        <translation>引导块没有名字</translation>
    </message>
    <message>
        <source>the modules of a boot block do not fit it</source>
        <translation>引导块放不下它的模块</translation>
    </message>
    <message>
        <source>the boot-block list is empty</source>
        <translation>引导块列表为空</translation>
    </message>
    <message>
        <source>boot-block index out of range</source>
        <translation>引导块索引超出范围</translation>
    </message>
    <message>
        <source>the headers of a boot block do not match its module count</source>
        <translation>引导块的头与它的模块数不符</translation>
    </message>
    <message>
        <source>a boot-block name longer than 64 characters</source>
        <translation>引导块名字超过 64 个字符</translation>
    </message>
    <message>
        <source>a build record with an unknown tag</source>
        <translation>构建记录的标记未知</translation>
    </message>
    <message>
        <source>no build-record module</source>
        <translation>没有构建记录模块</translation>
    </message>
    <message>
        <source>the logo module is not in the ROM</source>
        <translation>ROM 中没有该图像模块</translation>
    </message>
    <message>
        <source>logo module index out of range</source>
        <translation>图像模块索引超出范围</translation>
    </message>
    <message>
        <source>unknown status</source>
        <translation>未知状态</translation>
    </message>
    <message>
        <source>Error opening image file</source>
        <translation>打开图像文件出错</translation>
    </message>
    <message>
        <source>Error reading image file</source>
        <translation>读取图像文件出错</translation>
    </message>
    <message>
        <source>Error: Not a valid bmp file</source>
        <translation>错误：不是有效的 BMP 文件</translation>
    </message>
    <message>
        <source>Error: Only 256 color bitmaps are supported</source>
        <translation>错误：只支持 256 色位图</translation>
    </message>
    <message>
        <source>Error: Only uncompressed bitmaps are supported</source>
        <translation>错误：只支持未压缩的位图</translation>
    </message>
    <message>
        <source>Error: Only 256 color images are supported</source>
        <translation>错误：只支持 256 色图像</translation>
    </message>
    <message>
        <source>Error: Only 16 color bitmaps are supported</source>
        <translation>错误：只支持 16 色位图</translation>
    </message>
    <message>
        <source>Error: Size of the image must be 640x480</source>
        <translation>错误：图像尺寸必须是 640x480</translation>
    </message>
    <message>
        <source>Error: Only 640*80 16-color bitmaps are supported</source>
        <translation>错误：只支持 640*80 16 色位图</translation>
    </message>
    <message>
        <source>Error: Only bitmaps with even width supported</source>
        <translation>错误：只支持宽度为偶数的位图</translation>
    </message>
    <message>
        <source>Error: The image wouldn't fit on the screen</source>
        <translation>错误：图像超出了屏幕</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>不是目录</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>文件名过长</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>符号链接的层数过多</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>对于定义的数据类型，值太大</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>输入/输出错误</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>无法分配内存</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>错误的地址</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>无效的参数</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>只读文件系统</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>文本文件忙</translation>
    </message>
    <message>
        <source>module %N (type %Xh)</source>
        <translation>模块 %N（类型 %Xh）</translation>
    </message>
    <message>
        <source>the signature slot</source>
        <translation>签名槽</translation>
    </message>
    <message>
        <source>the boot block</source>
        <translation>引导块</translation>
    </message>
    <message>
        <source>a block's checksum</source>
        <translation>某个块的校验和</translation>
    </message>
    <message>
        <source>no image to parse it into</source>
        <translation>没有可供解析的映像</translation>
    </message>
    <message>
        <source>its bytes do not parse</source>
        <translation>其字节无法解析</translation>
    </message>
    <message>
        <source>status %Xh</source>
        <translation>状态 %Xh</translation>
    </message>
    <message>
        <source>module %Xh at table index %N is not one of the modules before</source>
        <translation>表索引 %N 处的模块 %Xh 不是原有的模块之一</translation>
    </message>
    <message>
        <source>module %Xh is missing or its body changed</source>
        <translation>模块 %Xh 缺失或其内容已改变</translation>
    </message>
    <message>
        <source>the new logo module %Xh is missing or differs</source>
        <translation>新图像模块 %Xh 缺失或与新图像不同</translation>
    </message>
    <message>
        <source>the version build record is malformed</source>
        <translation>版本构建记录格式错误</translation>
    </message>
    <message>
        <source>the layout build record is malformed</source>
        <translation>布局构建记录格式错误</translation>
    </message>
    <message>
        <source>the boot-block build record is malformed</source>
        <translation>引导块构建记录格式错误</translation>
    </message>
    <message>
        <source>the block-list build record is malformed</source>
        <translation>块列表构建记录格式错误</translation>
    </message>
    <message>
        <source>the listed-modules build record is malformed</source>
        <translation>模块列表构建记录格式错误</translation>
    </message>
    <message>
        <source>the block-alignment build record is malformed</source>
        <translation>块对齐构建记录格式错误</translation>
    </message>
    <message>
        <source>the top-items build record is malformed</source>
        <translation>顶部项构建记录格式错误</translation>
    </message>
    <message>
        <source>the NCB area build record is malformed</source>
        <translation>NCB 区构建记录格式错误</translation>
    </message>
    <message>
        <source>the build-stamp record is malformed</source>
        <translation>构建时间戳记录格式错误</translation>
    </message>
    <message>
        <source>.</source>
        <translation>。</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source> (</source>
        <translation>（</translation>
    </message>
    <message>
        <source>)</source>
        <translation>）</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>文件为空</translation>
    </message>
    <message>
        <source>not a picture this program reads (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF or GRFX)</source>
        <translation>不是本程序能读取的图片（PNG、JPEG、BMP、PCX、GIF、WebP、TIFF 或 GRFX）</translation>
    </message>
    <message>
        <source>damaged BMP</source>
        <translation>BMP 已损坏</translation>
    </message>
    <message>
        <source>damaged PCX</source>
        <translation>PCX 已损坏</translation>
    </message>
    <message>
        <source>damaged PNG</source>
        <translation>PNG 已损坏</translation>
    </message>
    <message>
        <source>damaged JPEG</source>
        <translation>JPEG 已损坏</translation>
    </message>
    <message>
        <source>damaged GRFX</source>
        <translation>GRFX 已损坏</translation>
    </message>
    <message>
        <source>damaged TIFF</source>
        <translation>TIFF 已损坏</translation>
    </message>
    <message>
        <source>unsupported BMP</source>
        <translation>不支持的 BMP</translation>
    </message>
    <message>
        <source>unsupported PCX</source>
        <translation>不支持的 PCX</translation>
    </message>
    <message>
        <source>unsupported JPEG</source>
        <translation>不支持的 JPEG</translation>
    </message>
    <message>
        <source>truncated JPEG</source>
        <translation>JPEG 不完整</translation>
    </message>
    <message>
        <source>TIFF not read</source>
        <translation>TIFF 未能读取</translation>
    </message>
    <message>
        <source>the file ends inside its header</source>
        <translation>文件在其文件头中间就结束了</translation>
    </message>
    <message>
        <source>the file ends inside its info header</source>
        <translation>文件在其信息头中间就结束了</translation>
    </message>
    <message>
        <source>unknown info header size</source>
        <translation>未知的信息头大小</translation>
    </message>
    <message>
        <source>bit masks missing from the header</source>
        <translation>文件头中缺少位掩码</translation>
    </message>
    <message>
        <source>the file ends inside its bit masks</source>
        <translation>文件在其位掩码中间就结束了</translation>
    </message>
    <message>
        <source>more than 256 colour-table entries</source>
        <translation>颜色表超过 256 项</translation>
    </message>
    <message>
        <source>the colour table runs past the end of the file</source>
        <translation>颜色表超出了文件末尾</translation>
    </message>
    <message>
        <source>the pixel rows run past the end of the file</source>
        <translation>像素行超出了文件末尾</translation>
    </message>
    <message>
        <source>the pixel data starts past the end of the file</source>
        <translation>像素数据的起点在文件末尾之后</translation>
    </message>
    <message>
        <source>the run-length data ends before the picture does</source>
        <translation>游程数据在图片结束之前就结束了</translation>
    </message>
    <message>
        <source>the run-length data ends inside a move</source>
        <translation>游程数据在一次移动中间就结束了</translation>
    </message>
    <message>
        <source>the run-length data ends inside a literal run</source>
        <translation>游程数据在一段原样数据中间就结束了</translation>
    </message>
    <message>
        <source>the run-length data ends inside a run</source>
        <translation>游程数据在一个游程中间就结束了</translation>
    </message>
    <message>
        <source>no BM signature</source>
        <translation>没有 BM 签名</translation>
    </message>
    <message>
        <source>width or height is not positive</source>
        <translation>宽度或高度不是正数</translation>
    </message>
    <message>
        <source>run-length compression does not match the bit depth</source>
        <translation>游程压缩与位深不符</translation>
    </message>
    <message>
        <source>run-length rows cannot be top-down</source>
        <translation>游程编码的行不能自上而下</translation>
    </message>
    <message>
        <source>bit masks on a depth other than 16 or 32</source>
        <translation>位掩码用在了 16 或 32 以外的位深上</translation>
    </message>
    <message>
        <source>empty bit masks</source>
        <translation>位掩码为空</translation>
    </message>
    <message>
        <source>%N bits per pixel</source>
        <translation>每像素 %N 位</translation>
    </message>
    <message>
        <source>compression %N</source>
        <translation>压缩方式 %N</translation>
    </message>
    <message>
        <source>only none, RLE8, RLE4 and bit masks are read</source>
        <translation>只读取无压缩、RLE8、RLE4 和位掩码</translation>
    </message>
    <message>
        <source>GIF without a picture</source>
        <translation>GIF 中没有图片</translation>
    </message>
    <message>
        <source>GIF frame without a colour table</source>
        <translation>GIF 帧没有颜色表</translation>
    </message>
    <message>
        <source>GIF frame outside its screen</source>
        <translation>GIF 帧超出了其画面</translation>
    </message>
    <message>
        <source>the body ends inside its header</source>
        <translation>主体在其头部中间就结束了</translation>
    </message>
    <message>
        <source>more than 16 palette entries</source>
        <translation>调色板超过 16 项</translation>
    </message>
    <message>
        <source>the pixel rows run past the end of the body</source>
        <translation>像素行超出了主体末尾</translation>
    </message>
    <message>
        <source>the file ends before its frame</source>
        <translation>文件在其帧之前就结束了</translation>
    </message>
    <message>
        <source>the file ends inside its picture data</source>
        <translation>文件在其图片数据中间就结束了</translation>
    </message>
    <message>
        <source>%N colour components</source>
        <translation>%N 个颜色分量</translation>
    </message>
    <message>
        <source>%N, %N or %N are read</source>
        <translation>只读取 %N、%N 或 %N 个</translation>
    </message>
    <message>
        <source>not a run-length encoded PCX</source>
        <translation>不是游程编码的 PCX</translation>
    </message>
    <message>
        <source>the window ends before it starts</source>
        <translation>窗口的终点在起点之前</translation>
    </message>
    <message>
        <source>%N bits in %N planes</source>
        <translation>每平面 %N 位，共 %N 个平面</translation>
    </message>
    <message>
        <source>scan lines shorter than the width</source>
        <translation>扫描行比宽度短</translation>
    </message>
    <message>
        <source>the 256-colour table is missing from the end of the file</source>
        <translation>文件末尾缺少 256 色颜色表</translation>
    </message>
    <message>
        <source>no readable header</source>
        <translation>没有可读的文件头</translation>
    </message>
    <message>
        <source>no picture size</source>
        <translation>没有图片尺寸</translation>
    </message>
</context>
</TS>
