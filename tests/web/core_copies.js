// Copies of the core that the page once held, each of which the check must find.
const KEY_EMPTY = 'Key cannot be empty.';
const KEY_ALPHABET = 'abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789';
const KEY_LENGTH = 16;
const ENCODING = 'compressing \u00b7 encrypting \u00b7 encoding   ';
ui.counter.textContent = `${n} / 250`;
const added = `${-d} characters added (short input compresses less)`;
