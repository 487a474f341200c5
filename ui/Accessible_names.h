#pragma once

class Depth_Element;
class QWidget;

// What assistive technology (a screen reader, AT-SPI) reads for the windows' controls.

// Gives every control under root a name: a control with a label (the label's buddy) gets the
// label's text without its accelerator and colon ("构件名称：" names its edit "构件名称"); the
// few controls without a label get the names listed in the unit. A name set before is kept.
// Called once a window's controls exist.
void Name_Controls(QWidget *root);

// The chart's description follows what it shows: the component, its readings and pass rate
// ("构件 东墙板：4 个测点，合格率 50.00%"), or that there is no component.
void Describe_Chart(QWidget &chart, const Depth_Element *shown);
