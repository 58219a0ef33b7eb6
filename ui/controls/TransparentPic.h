// A picture that fills the control: the file is read and drawn stretched to
// the control's size on every paint; around transparent parts of the picture
// the parent's background shows.
#pragma once

#include <QString>
#include <QWidget>

class CTransparentPic : public QWidget {
    Q_OBJECT
public:
    explicit CTransparentPic(QWidget* parent = nullptr);

    void SetImage(const QString& path);
    const QString& Image() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
};
