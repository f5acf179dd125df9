<?xml version="1.0" encoding="utf-8"?>
<rootnode><protection flag="User"/><size nb-params="2"/><param id="0" value="0.500000"/><param id="3" value="0.100000"/></rootnode>
