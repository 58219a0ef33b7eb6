<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English resources of the alarm-settings library Vigilor. -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Vigilor</name>
    <message>
        <source>报警设置</source>
        <translation>Alarm Settings</translation>
    </message>
    <message>
        <source>不报警</source>
        <translation>No alarm</translation>
    </message>
    <message>
        <source>采集数据异常报警</source>
        <translation>Alarm on abnormal data</translation>
    </message>
    <message>
        <source>未定位报警</source>
        <translation>Alarm when not positioned</translation>
    </message>
    <message>
        <source>未到差分解报警</source>
        <translation>Alarm without differential solution</translation>
    </message>
    <message>
        <source>未到固定解报警</source>
        <translation>Alarm without fixed solution</translation>
    </message>
    <message>
        <source>状态异常报警</source>
        <translation>Alarm on abnormal status</translation>
    </message>
    <message>
        <source>GPS报警</source>
        <translation>GPS alarm</translation>
    </message>
    <message>
        <source>UTC时间报警</source>
        <translation>UTC time alarm</translation>
    </message>
    <message>
        <source>1PPS报警</source>
        <translation>1PPS alarm</translation>
    </message>
    <message>
        <source>姿态报警</source>
        <translation>Attitude alarm</translation>
    </message>
    <message>
        <source>罗经报警</source>
        <translation>Compass alarm</translation>
    </message>
    <message>
        <source>表面声速仪报警</source>
        <translation>Surface sound-velocity alarm</translation>
    </message>
    <message>
        <source>浅水报警</source>
        <translation>Shallow-water alarm</translation>
    </message>
    <message>
        <source>开关</source>
        <translation>On</translation>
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
</TS>
