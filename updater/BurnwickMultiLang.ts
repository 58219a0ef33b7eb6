<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English resources of the firmware update tool Burnwick. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Burnwick</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>文件传输：</source>
        <translation>File transfer:</translation>
    </message>
    <message>
        <source>固件更新：</source>
        <translation>Firmware update:</translation>
    </message>
    <message>
        <source>固件文件 (*.qzt)</source>
        <translation>Firmware files (*.qzt)</translation>
    </message>
</context>
</TS>
