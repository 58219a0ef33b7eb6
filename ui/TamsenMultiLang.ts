<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English resources of Tamsen: the built-in interface texts are Chinese;
     each user-interface part adds its texts here. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Tamsen</source>
        <translation>About Tamsen</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
