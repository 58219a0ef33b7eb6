<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English resources of Tamsen: the built-in interface texts are Chinese;
     each user-interface part adds its texts here. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CMainFrame</name>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>工作模式</source>
        <translation>Work Mode</translation>
    </message>
    <message>
        <source>设备设置</source>
        <translation>Device Setting</translation>
    </message>
    <message>
        <source>报警设置</source>
        <translation>Alarm Setting</translation>
    </message>
    <message>
        <source>存储选项</source>
        <translation>Storage Options</translation>
    </message>
    <message>
        <source>开始工作</source>
        <translation>Start Work</translation>
    </message>
    <message>
        <source>停止工作</source>
        <translation>Stop Work</translation>
    </message>
    <message>
        <source>快速截屏</source>
        <translation>Quick Screenshot</translation>
    </message>
    <message>
        <source>距离测算</source>
        <translation>Distance Measure</translation>
    </message>
    <message>
        <source>快速定标</source>
        <translation>Quick Mark</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Setting</translation>
    </message>
    <message>
        <source>差分设置</source>
        <translation>Differential Setting</translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation>Output Setting</translation>
    </message>
    <message>
        <source>视图窗口</source>
        <translation>View Windows</translation>
    </message>
    <message>
        <source>帮助选项</source>
        <translation>Help Options</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>侧扫图像</source>
        <translation>Side-scan Image</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>辅助数据信息</source>
        <translation>Auxiliary Data Information</translation>
    </message>
    <message>
        <source>信号幅度曲线</source>
        <translation>Signal Amplitude Curve</translation>
    </message>
</context>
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
