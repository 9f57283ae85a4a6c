#pragma once

// What the main window shows while this computer is not signed in: one card offering the browser
// sign-in, the code to look for on the web page while a sign-in is under way, and the sentence of
// the last failed sign-in. It keeps no state of its own: everything comes from the root model.

#include <QWidget>

class AppModel;
class CopyButton;
class QLabel;
class QPushButton;

class SignInView : public QWidget {
    Q_OBJECT
public:
    explicit SignInView(AppModel &model, QWidget *parent = nullptr);

    // The card's two contents, for tests and styling.
    QWidget *signedOutContent() const { return m_signedOut; }
    QWidget *signingInContent() const { return m_signingIn; }
    bool showsSigningIn() const;
    QLabel *codeLabel() const { return m_code; }
    // The approval page's address, selectable, and its Copy button.
    QLabel *addressLabel() const { return m_address; }
    CopyButton *copyAddressButton() const { return m_copyAddress; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *signInButton() const { return m_signInButton; }
    QPushButton *openAgainButton() const { return m_openAgain; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void update();

    AppModel &m_model;
    QWidget *m_content = nullptr;
    QWidget *m_signedOut = nullptr;
    QWidget *m_signingIn = nullptr;
    QPushButton *m_signInButton = nullptr;
    QLabel *m_sentence = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_address = nullptr;
    CopyButton *m_copyAddress = nullptr;
    QPushButton *m_openAgain = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_error = nullptr;
};
