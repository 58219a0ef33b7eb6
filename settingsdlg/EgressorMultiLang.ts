<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English resources of the output-settings library Egressor. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Egressor</name>
    <message>
        <source>输出设置</source>
        <translation>Output Settings</translation>
    </message>
    <message>
        <source>数据输出开关</source>
        <translation>Data output on</translation>
    </message>
    <message>
        <source>配置类型：</source>
        <translation>Target program:</translation>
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
        <source>通信协议： UDP</source>
        <translation>Protocol: UDP</translation>
    </message>
    <message>
        <source>通信协议： TCP 服务器</source>
        <translation>Protocol: TCP server</translation>
    </message>
    <message>
        <source>目标IP：</source>
        <translation>Target IP:</translation>
    </message>
    <message>
        <source>本机IP：</source>
        <translation>Local IP:</translation>
    </message>
    <message>
        <source>数据类型：</source>
        <translation>Data type:</translation>
    </message>
    <message>
        <source>目标端口：</source>
        <translation>Target port:</translation>
    </message>
    <message>
        <source>本机端口：</source>
        <translation>Local port:</translation>
    </message>
    <message>
        <source>ZDA同步输出</source>
        <translation>ZDA time output</translation>
    </message>
    <message>
        <source>GPS数据输出</source>
        <translation>GPS data output</translation>
    </message>
    <message>
        <source>姿态数据输出</source>
        <translation>Attitude data output</translation>
    </message>
    <message>
        <source>多波束数据输出</source>
        <translation>Multibeam data output</translation>
    </message>
    <message>
        <source>ZorvikImage输出</source>
        <translation>ZorvikImage output</translation>
    </message>
    <message>
        <source>水体图像数据输出</source>
        <translation>Water-column image output</translation>
    </message>
    <message>
        <source>请输入一个整数。</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>请输入一个介于 0 和 65535 之间的整数。</source>
        <translation>Please enter an integer between 0 and 65535.</translation>
    </message>
    <message>
        <source>Telvane</source>
        <translation>Telvane</translation>
    </message>
    <message>
        <source>Quoralis</source>
        <translation>Quoralis</translation>
    </message>
    <message>
        <source>Marlux</source>
        <translation>Marlux</translation>
    </message>
</context>
</TS>
