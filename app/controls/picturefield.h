#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

// A picture kept in an image column (the bytes of a bitmap file): shown, loaded from a file, cleared.
class TPictureField : public QWidget
{
    Q_OBJECT
public:
    explicit TPictureField(QWidget* parent = nullptr);

    // The stored bytes; empty (not null) when there is no picture.
    QByteArray bytes() const;
    // A picture that cannot be read leaves the field empty.
    void setBytes(const QByteArray& data);
    // Loads a file; "Imagem não suportada!" when it is not a picture.
    bool loadFile(const QString& path);
    void clear();
    bool isEmpty() const { return m_image.isNull(); }

    QLabel* imagem;
    QPushButton* btload;
    QPushButton* btclear;

private:
    void show(const QImage& image);
    QImage m_image;
};
