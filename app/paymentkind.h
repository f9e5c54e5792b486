#pragma once

// How a document was paid: documentos.pagamento, and the kind of each part of a split payment (docpag.tipo).
// The database keeps the codes; the program speaks the names.
class PaymentKind
{
public:
    static const PaymentKind Cash;                // 1
    static const PaymentKind Cheque;              // 2
    static const PaymentKind DebitCard;           // 3
    static const PaymentKind CreditCard;          // 4
    static const PaymentKind CustomerAccount;     // 5: the customer owes it
    static const PaymentKind InternalConsumption; // 6: the operator owes it, at purchase price
    static const PaymentKind CreditNoteIssued;    // 7: the credit note itself
    static const PaymentKind CreditNotes;         // 8: paid with the credit notes the session listed
    static const PaymentKind Split;               // 9: parts in docpag; also an invoice settled by a receipt

    // A stored code as it stands: a shop may add codes of its own to tipospagamento, and old rows may hold 0.
    static constexpr PaymentKind fromSql(int code) { return PaymentKind(code); }
    constexpr int toSql() const { return m_code; }

    // Paid at once in money: cash, cheque, debit or credit card.
    constexpr bool isMoney() const { return m_code >= 1 && m_code <= 4; }

    friend constexpr bool operator==(PaymentKind, PaymentKind) = default;

private:
    constexpr explicit PaymentKind(int code) : m_code(code) {}
    int m_code;
};

inline constexpr PaymentKind PaymentKind::Cash{1};
inline constexpr PaymentKind PaymentKind::Cheque{2};
inline constexpr PaymentKind PaymentKind::DebitCard{3};
inline constexpr PaymentKind PaymentKind::CreditCard{4};
inline constexpr PaymentKind PaymentKind::CustomerAccount{5};
inline constexpr PaymentKind PaymentKind::InternalConsumption{6};
inline constexpr PaymentKind PaymentKind::CreditNoteIssued{7};
inline constexpr PaymentKind PaymentKind::CreditNotes{8};
inline constexpr PaymentKind PaymentKind::Split{9};
