<?xml version="1.0" encoding="utf-8"?>
<rootnode><protection flag="Factory"/><size nb-params="3"/><param value="abc"/><param id="99" value="1e400"/></rootnode>
