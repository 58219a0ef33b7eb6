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
<context>
    <name>CSheet</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSysParaSetting</name>
    <message>
        <source>系统参数设置</source>
        <translation>System</translation>
    </message>
    <message>
        <source>多波束测深模式</source>
        <translation>Multibeam bathymetry</translation>
    </message>
    <message>
        <source>图像声纳模式</source>
        <translation>Imaging sonar</translation>
    </message>
    <message>
        <source>高性能工作模式</source>
        <translation>High performance</translation>
    </message>
    <message>
        <source>低功耗工作模式</source>
        <translation>Low power</translation>
    </message>
    <message>
        <source>水平安装模式</source>
        <translation>Horizontal mounting</translation>
    </message>
    <message>
        <source>倾斜安装模式</source>
        <translation>Tilted mounting</translation>
    </message>
    <message>
        <source>倾斜角度</source>
        <translation>Tilt angle</translation>
    </message>
    <message>
        <source>度</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>波束模式：</source>
        <translation>Beam mode:</translation>
    </message>
    <message>
        <source>发射波束角模式：</source>
        <translation>Transmit beam angle:</translation>
    </message>
    <message>
        <source>大开角</source>
        <translation>Wide</translation>
    </message>
    <message>
        <source>小开角</source>
        <translation>Narrow</translation>
    </message>
    <message>
        <source>大、小交替</source>
        <translation>Wide/narrow alternating</translation>
    </message>
    <message>
        <source>实时横摇稳定</source>
        <translation>Real-time roll stabilisation</translation>
    </message>
    <message>
        <source>横摇安装偏差</source>
        <translation>Roll mounting offset</translation>
    </message>
    <message>
        <source>实时纵摇稳定</source>
        <translation>Real-time pitch stabilisation</translation>
    </message>
    <message>
        <source>纵摇安装偏差</source>
        <translation>Pitch mounting offset</translation>
    </message>
    <message>
        <source>内同步模式</source>
        <translation>Internal sync</translation>
    </message>
    <message>
        <source>外同步模式</source>
        <translation>External sync</translation>
    </message>
    <message>
        <source>正脉冲</source>
        <translation>Positive pulse</translation>
    </message>
    <message>
        <source>负脉冲</source>
        <translation>Negative pulse</translation>
    </message>
    <message>
        <source>同步输入极性：</source>
        <translation>Sync input polarity:</translation>
    </message>
    <message>
        <source>工作模式</source>
        <translation>Work mode</translation>
    </message>
    <message>
        <source>功耗模式</source>
        <translation>Power mode</translation>
    </message>
    <message>
        <source>安装模式</source>
        <translation>Mounting</translation>
    </message>
    <message>
        <source>姿态稳定设置</source>
        <translation>Attitude stabilisation</translation>
    </message>
    <message>
        <source>同步设置</source>
        <translation>Synchronisation</translation>
    </message>
</context>
<context>
    <name>CPortSetting</name>
    <message>
        <source>端口设置</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>选择配置集</source>
        <translation>Configuration set</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>存储</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>对选择配置集进行说明</source>
        <translation>Description of the chosen configuration set</translation>
    </message>
    <message>
        <source>选择内部PPS输入源</source>
        <translation>Internal PPS source</translation>
    </message>
    <message>
        <source>选择外部PPS输入源</source>
        <translation>External PPS source</translation>
    </message>
    <message>
        <source>PPS输入极性：</source>
        <translation>PPS input polarity:</translation>
    </message>
    <message>
        <source>正脉冲</source>
        <translation>Positive pulse</translation>
    </message>
    <message>
        <source>负脉冲</source>
        <translation>Negative pulse</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>流控制</source>
        <translation>Flow control</translation>
    </message>
    <message>
        <source>协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>时间同步</source>
        <translation>Time sync</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>差分</source>
        <translation>Differential</translation>
    </message>
    <message>
        <source>姿态</source>
        <translation>Attitude</translation>
    </message>
    <message>
        <source>罗经</source>
        <translation>Heading</translation>
    </message>
    <message>
        <source>表面声速</source>
        <translation>Surface sound speed</translation>
    </message>
</context>
<context>
    <name>CSaveOption</name>
    <message>
        <source>存储选项</source>
        <translation>Storage Options</translation>
    </message>
    <message>
        <source>存储水体数据</source>
        <translation>Record water-column data</translation>
    </message>
    <message>
        <source>存储ZorvikImage数据</source>
        <translation>Record ZorvikImage data</translation>
    </message>
    <message>
        <source>存储原始数据</source>
        <translation>Record raw data</translation>
    </message>
    <message>
        <source>不用 存储辅助数据</source>
        <translation>Record auxiliary data</translation>
    </message>
    <message>
        <source>数据存储路径</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>设置数据存储路径</source>
        <translation>Set the data folder</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CDisPplaySetting</name>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>全部显示开关</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>开关</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>信噪比</source>
        <translation>SNR</translation>
    </message>
    <message>
        <source>强度</source>
        <translation>Intensity</translation>
    </message>
    <message>
        <source>幅度</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>传统</source>
        <translation>Traditional</translation>
    </message>
    <message>
        <source>质量分级</source>
        <translation>Quality classes</translation>
    </message>
    <message>
        <source>Logo显示开关</source>
        <translation>Show logo</translation>
    </message>
    <message>
        <source>探头示意图显示开关</source>
        <translation>Show transducer</translation>
    </message>
    <message>
        <source>声纳参数显示开关</source>
        <translation>Show sonar parameters</translation>
    </message>
    <message>
        <source>坐标线显示开关</source>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>（随坐标线开关）标尺显示开关</source>
        <translation>Show ruler (with the grid)</translation>
    </message>
    <message>
        <source>探头下深度显示开关</source>
        <translation>Show depth below transducer</translation>
    </message>
    <message>
        <source>（不用）图像参数显示开关</source>
        <translation>Show image parameters</translation>
    </message>
    <message>
        <source>形式</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>显示时间时区</source>
        <translation>Time zone</translation>
    </message>
    <message>
        <source>检波门限颜色</source>
        <translation>Gate colour</translation>
    </message>
    <message>
        <source>（不用）自动门限颜色</source>
        <translation>Automatic gate colour</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>水体显示设置</source>
        <translation>Water column</translation>
    </message>
    <message>
        <source>深度点显示设置</source>
        <translation>Depth points</translation>
    </message>
    <message>
        <source>标识显示设置</source>
        <translation>Marks</translation>
    </message>
    <message>
        <source>参数显示设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>门限显示设置</source>
        <translation>Gate</translation>
    </message>
</context>
<context>
    <name>CSonarDeviceInfoDlg</name>
    <message>
        <source>设备信息</source>
        <translation>Device Info</translation>
    </message>
    <message>
        <source>系统信息：</source>
        <translation>System Info:</translation>
    </message>
    <message>
        <source>缓冲区信息：</source>
        <translation>Buffer Info:</translation>
    </message>
    <message>
        <source>电源信息：</source>
        <translation>Power Info:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CAuxDeviceInfoDlg</name>
    <message>
        <source>辅助数据信息</source>
        <translation>Aux Data Info</translation>
    </message>
    <message>
        <source>位置数据信息</source>
        <translation>Position Data</translation>
    </message>
    <message>
        <source>姿态数据信息</source>
        <translation>Attitude Data</translation>
    </message>
    <message>
        <source>其他数据信息</source>
        <translation>Other Data</translation>
    </message>
    <message>
        <source>请选择查看数据的端口</source>
        <translation>Select the ports to view</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>COM10(内部)</source>
        <translation>COM10(Internal)</translation>
    </message>
    <message>
        <source>COM11(内部)</source>
        <translation>COM11(Internal)</translation>
    </message>
    <message>
        <source>端口数据显示</source>
        <translation>Port Data</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
