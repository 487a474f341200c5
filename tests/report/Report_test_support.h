#pragma once

#include "model/Depth_project.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string>

// A component with the given readings and limits, statistics computed.
Depth_Element &Add_Component(Depth_Project &project, const char *gbk_name, int32_t design,
                             std::initializer_list<int32_t> readings, int32_t positive = 8, int32_t negative = -5);

// The twelve project texts set to recognisable code page 936 texts.
void Fill_Project_Texts(Depth_Project &project);

std::string Default_Template_Path();

// A fresh temporary folder for one test, removed with the object.
class Scratch_Folder {
public:
    Scratch_Folder();
    ~Scratch_Folder();
    QString File(const QString &name) const;
    // Writes text (UTF-8) to name and returns the full path.
    QString Write(const QString &name, const QByteArray &text) const;

private:
    QString Path;
};

// The default template with its [page] size line replaced.
QByteArray Default_Template_With(const QByteArray &from, const QByteArray &to);
